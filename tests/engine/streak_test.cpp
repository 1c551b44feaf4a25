#include "vq/streak.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render_fixtures.h"

namespace vq::test {
namespace {

class StreakTest : public RenderTest {};

constexpr float kDt = 1.0f / 60;

TEST_F(StreakTest, RecordsThePositionInTheParentsSpaceEveryMinSegment) {
    MotionStreak* s = MotionStreak::create(0.2f, 10, 10, Color3B::white(), "");
    ASSERT_NE(s, nullptr);
    s->setRotation(45);  // the node's own transform is not the ribbon's
    s->setScale(3);
    for (int i = 0; i <= 8; ++i) {
        s->setPosition(100 + 4.0f * i, 50);
        s->update(kDt);
    }
    // x = 100, then the first position at least 10 further: 112, 124.
    ASSERT_EQ(s->pointCount(), 3u);
    EXPECT_EQ(s->pointAt(0), Vec2(100, 50));
    EXPECT_EQ(s->pointAt(1), Vec2(112, 50));
    EXPECT_EQ(s->pointAt(2), Vec2(124, 50));
}

TEST_F(StreakTest, PointsFadeOutAndResetClears) {
    MotionStreak* s = MotionStreak::create(0.2f, 10, 10, Color3B::white(), "");
    for (int i = 0; i < 10; ++i) {
        s->setPosition(20.0f * i, 0);
        s->update(kDt);
    }
    EXPECT_EQ(s->pointCount(), 10u);
    // Standing still: after the fade time only the current position is left.
    for (int i = 0; i < 13; ++i) s->update(kDt);
    ASSERT_EQ(s->pointCount(), 1u);
    EXPECT_EQ(s->pointAt(0), Vec2(180, 0));

    s->reset();
    EXPECT_EQ(s->pointCount(), 0u);
    s->setPosition(500, 500);
    s->update(kDt);
    ASSERT_EQ(s->pointCount(), 1u);  // a new ribbon, not joined to the old one
    EXPECT_EQ(s->pointAt(0), Vec2(500, 500));
}

TEST_F(StreakTest, NeverKeepsMoreThanItsCapacity) {
    MotionStreak* s = MotionStreak::create(5.0f, 1, 10, Color3B::white(), "");
    const std::size_t cap = s->capacity();
    for (std::size_t i = 0; i < cap * 3; ++i) {
        s->setPosition(static_cast<float>(i) * 2, 0);
        s->update(0.0001f);
        ASSERT_LE(s->pointCount(), cap);
    }
    EXPECT_EQ(s->pointCount(), cap);
    EXPECT_EQ(s->pointAt(cap - 1), Vec2(static_cast<float>(cap * 3 - 1) * 2, 0));  // the newest kept
    RecordingCanvas canvas;
    s->draw(canvas, s->nodeToParent(), 1);
    ASSERT_EQ(canvas.batches.size(), 1u);
    EXPECT_EQ(canvas.batches[0].vertices.size(), (cap - 1) * 6);
}

TEST_F(StreakTest, DrawsOneStripOfTrianglesAroundThePointsFadingToTheTail) {
    TempDir dir;
    dir.writePicture("trail.png", 8, 8);
    Node* parent = Node::create();
    parent->setPosition(100, 0);
    MotionStreak* s = MotionStreak::create(0.2f, 10, 10, {255, 0, 0}, "trail.png");
    parent->addChild(s);
    s->setRotation(30);
    for (int i = 0; i < 4; ++i) {
        s->setPosition(20.0f * i, 300);
        s->update(kDt);
    }
    ASSERT_EQ(s->pointCount(), 4u);
    RecordingCanvas canvas;
    // As drawTree hands it over: parent's world times the node's own transform.
    s->draw(canvas, parent->nodeToParent() * s->nodeToParent(), 0.5f);
    ASSERT_EQ(canvas.batches.size(), 1u);
    const auto& batch = canvas.batches[0];
    EXPECT_EQ(batch.texture, s->texture());
    ASSERT_NE(batch.texture, nullptr);
    ASSERT_EQ(batch.vertices.size(), 18u);  // three segments, two triangles each
    for (const Vertex& v : batch.vertices) {
        EXPECT_GE(v.position.x, 100 - 1e-3);
        EXPECT_LE(v.position.x, 160 + 1e-3);
        EXPECT_NEAR(std::fabs(v.position.y - 300), 5, 1e-3);  // stroke 10 across the path
        EXPECT_EQ(v.color.r, 255);
        EXPECT_EQ(v.color.g, 0);
    }
    // The tail is oldest: 3 frames of 12 gone, at half opacity.
    EXPECT_EQ(batch.vertices.front().color.a, 96);
    EXPECT_EQ(batch.vertices.back().color.a, 128);
}

}  // namespace
}  // namespace vq::test
