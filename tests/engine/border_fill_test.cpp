// The bars around the design area: which pictures they show, how, in which pass, and the fade over
// them.
#include "../../engine/src/render/border_fill.h"

#include <gtest/gtest.h>

#include "render_fixtures.h"
#include "vq/scene.h"
#include "vq/sprite.h"

namespace vq::test {
namespace {

using detail::BorderPass;
using detail::drawBorderFill;

class BorderFillTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        dir.writePicture("board.png", 480, 800);
        dir.writePicture("dim.png", 480, 800, {0, 0, 0, 140});
        dir.writePicture("fruit.png", 90, 90);
        dir.writePicture("bigBoard.png", 640, 1200);
    }
    Sprite* centred(const char* picture, Node* parent) {
        Sprite* s = Sprite::create(picture);
        s->setPosition({240, 400});
        parent->addChild(s);
        return s;
    }
    TempDir dir;
    const Size design{480, 800};
    static constexpr Color4B kNoFade{0, 0, 0, 0};
};

TEST_F(BorderFillTest, CoveringPicturesAreMirroredAcrossEachEdgeInOrder) {
    Scene* scene = Scene::create();
    Sprite* board = centred("board.png", scene);
    centred("fruit.png", scene);                // smaller than the design area: not in the bars
    // A popup's dim, as deep as screens hold it: screen, popup holder, popup, dim.
    Node* popup = scene;
    for (int i = 0; i < 3; ++i) {
        Node* n = Node::create();
        popup->addChild(n);
        popup = n;
    }
    Sprite* dim = centred("dim.png", popup);
    dim->setOpacity(128);

    // Under the scene the backdrop alone; over it the dim, which darkens what the scene drew there.
    RecordingCanvas canvas;
    ASSERT_EQ(drawBorderFill(canvas, scene, design, kNoFade, BorderPass::UnderScene), 1);
    ASSERT_EQ(canvas.quads.size(), 4u);
    ASSERT_EQ(drawBorderFill(canvas, scene, design, kNoFade, BorderPass::OverScene), 1);
    ASSERT_EQ(canvas.quads.size(), 8u);
    EXPECT_TRUE(canvas.fills.empty());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(canvas.quads[i].texture, board->texture());
    for (int i = 4; i < 8; ++i) {
        EXPECT_EQ(canvas.quads[i].texture, dim->texture());
        EXPECT_EQ(canvas.quads[i].color.a, 128);
    }
    // Each copy lies just outside one edge, touching it: below, above, left, right.
    const Rect expected[4] = {Rect(0, -800, 480, 800), Rect(0, 800, 480, 800), Rect(-480, 0, 480, 800),
                              Rect(480, 0, 480, 800)};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Rect got = canvas.quads[i].world.applyToRect(Rect(0, 0, 480, 800));
        EXPECT_FLOAT_EQ(got.minX(), expected[i].minX());
        EXPECT_FLOAT_EQ(got.minY(), expected[i].minY());
        EXPECT_FLOAT_EQ(got.size.width, 480);
        EXPECT_FLOAT_EQ(got.size.height, 800);
    }
    // Mirrored, so the edge row of the picture meets the same row across the edge: the picture's
    // top (content y 800) lands on the design's top edge in the copy above.
    EXPECT_FLOAT_EQ(canvas.quads[1].world.apply({0, 800}).y, 800);
    EXPECT_FLOAT_EQ(canvas.quads[3].world.apply({480, 0}).x, 480);
}

// A backdrop drawn larger than the design area shows its own run-on in the bars first: its copies
// are mirrored across its own edges, beyond it, not across the design area's.
TEST_F(BorderFillTest, ALargerBackdropIsMirroredAcrossItsOwnEdges) {
    Scene* scene = Scene::create();
    Sprite* board = centred("bigBoard.png", scene);  // -80..560 x -200..1000
    RecordingCanvas canvas;
    ASSERT_EQ(drawBorderFill(canvas, scene, design, kNoFade, BorderPass::UnderScene), 1);
    ASSERT_EQ(canvas.quads.size(), 4u);
    const Rect expected[4] = {Rect(-80, -1400, 640, 1200), Rect(-80, 1000, 640, 1200), Rect(-720, -200, 640, 1200),
                              Rect(560, -200, 640, 1200)};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(canvas.quads[i].texture, board->texture());
        const Rect got = canvas.quads[i].world.applyToRect(Rect(0, 0, 640, 1200));
        EXPECT_FLOAT_EQ(got.minX(), expected[i].minX());
        EXPECT_FLOAT_EQ(got.minY(), expected[i].minY());
    }
    EXPECT_EQ(drawBorderFill(canvas, scene, design, kNoFade, BorderPass::OverScene), 0);
    EXPECT_EQ(canvas.quads.size(), 4u);
}

TEST_F(BorderFillTest, HiddenOrPartialPicturesStayOutAndTheFadeCoversTheBars) {
    Scene* scene = Scene::create();
    Sprite* hidden = centred("board.png", scene);
    hidden->setVisible(false);
    Sprite* shifted = centred("board.png", scene);
    shifted->setPosition({260, 400});  // leaves a strip of the design area uncovered
    Node* hiddenParent = Node::create();
    hiddenParent->setVisible(false);
    scene->addChild(hiddenParent);
    centred("dim.png", hiddenParent);

    // The fade goes over the scene, never under it.
    RecordingCanvas canvas;
    EXPECT_EQ(drawBorderFill(canvas, scene, design, {10, 20, 30, 200}, BorderPass::UnderScene), 0);
    EXPECT_TRUE(canvas.order.empty());
    EXPECT_EQ(drawBorderFill(canvas, scene, design, {10, 20, 30, 200}, BorderPass::OverScene), 0);
    EXPECT_TRUE(canvas.quads.empty());
    ASSERT_EQ(canvas.fills.size(), 1u);
    const Rect fade = canvas.fills[0].first;
    EXPECT_LE(fade.minX(), -480);
    EXPECT_LE(fade.minY(), -800);
    EXPECT_GE(fade.maxX(), 960);
    EXPECT_GE(fade.maxY(), 1600);
    EXPECT_EQ(canvas.fills[0].second.a, 200);

    RecordingCanvas none;
    EXPECT_EQ(drawBorderFill(none, nullptr, design, kNoFade, BorderPass::UnderScene), 0);
    EXPECT_EQ(drawBorderFill(none, nullptr, design, kNoFade, BorderPass::OverScene), 0);
    EXPECT_TRUE(none.order.empty());
}

TEST_F(BorderFillTest, AtMostAFewLayers) {
    Scene* scene = Scene::create();
    for (int i = 0; i < detail::kMaxBorderLayers + 3; ++i) centred("board.png", scene);
    RecordingCanvas canvas;
    EXPECT_EQ(drawBorderFill(canvas, scene, design, kNoFade, BorderPass::UnderScene), 1);
    EXPECT_EQ(drawBorderFill(canvas, scene, design, kNoFade, BorderPass::OverScene), detail::kMaxBorderLayers - 1);
    EXPECT_EQ(canvas.quads.size(), 4u * detail::kMaxBorderLayers);
}

}  // namespace
}  // namespace vq::test
