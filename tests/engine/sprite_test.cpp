/*
 * Checks sprites from loading to drawing: pictures written to a temporary folder are loaded by
 * name, then size, bounding box, texture and recorded quads are compared with values worked out by
 * hand. Position, scale and rotation shape the bounding box, while colour, opacity and flips show
 * up only in the quad handed to the canvas. A missing picture still yields a usable sprite with a
 * placeholder texture, and a sprite without a picture draws nothing.
 */
#include "vq/sprite.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render_fixtures.h"
#include "vq/texture.h"

namespace vq::test {
namespace {

class SpriteTest : public RenderTest {};

TEST_F(SpriteTest, ContentSizeAndBoundingBoxFollowThePicture) {
    TempDir dir;
    dir.writePicture("a.png", 30, 20);
    dir.writePicture("b.png", 64, 48);
    Sprite* s = Sprite::create("a.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->contentSize(), Size(30, 20));
    EXPECT_EQ(s->picture(), "a.png");
    EXPECT_FALSE(s->texture()->isPlaceholder());
    s->setPosition(100, 100);
    s->setScale(2);
    // Scaled size 60 x 40 around (100, 100), so the corner is at 100 - 30 and 100 - 20.
    EXPECT_EQ(s->boundingBox(), Rect(70, 80, 60, 40));

    // Changing the picture keeps position and scale: 64 x 48 doubled is 128 x 96, centred on the
    // same point, with its corner at (36, 52).
    s->setPicture("b.png");
    EXPECT_EQ(s->picture(), "b.png");
    EXPECT_EQ(s->contentSize(), Size(64, 48));
    EXPECT_EQ(s->boundingBox(), Rect(36, 52, 128, 96));
}

// A 40 x 20 picture, anchored at its centre at (100, 100) (the sprite's default anchor).
TEST_F(SpriteTest, BoundingBoxOfTurnedScaledAndMirroredSprites) {
    TempDir dir;
    dir.writePicture("knife.png", 40, 20);
    const float diagonal = 30 * std::sqrt(2.0f);  // (40 + 20) / 2 across, turned 45 degrees
    struct Case {
        const char* what;
        float rotation, scaleX, scaleY;
        bool flipX;
        // Expected box, always with positive width and height. For "mirrored, doubled and turned
        // 90" the 40 x 20 picture becomes 80 x 20, the turn swaps that to 20 x 80, and centring
        // puts the corner at (90, 60).
        Rect box;
    } cases[] = {
        {"as it is", 0, 1, 1, false, {80, 90, 40, 20}},
        {"turned 90 clockwise", 90, 1, 1, false, {90, 80, 20, 40}},
        {"turned -270", -270, 1, 1, false, {90, 80, 20, 40}},
        {"turned 45", 45, 1, 1, false, {100 - diagonal / 2, 100 - diagonal / 2, diagonal, diagonal}},
        {"twice as wide", 0, 2, 1, false, {60, 90, 80, 20}},
        {"mirrored by a negative scale", 0, -1, 1, false, {80, 90, 40, 20}},
        {"mirrored, doubled and turned 90", 90, -2, 1, false, {90, 60, 20, 80}},
        {"upside down by scale", 0, 1, -3, false, {80, 70, 40, 60}},
        {"flipped picture: the box stays", 0, 1, 1, true, {80, 90, 40, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sprite* s = Sprite::create("knife.png");
        ASSERT_NE(s, nullptr);
        s->setPosition(100, 100);
        s->setRotation(c.rotation);
        s->setScaleX(c.scaleX);
        s->setScaleY(c.scaleY);
        s->setFlippedX(c.flipX);
        const Rect b = s->boundingBox();
        // Compared with a tolerance because the sine and cosine of a turn are rounded, so even a
        // 90 degree box may be off by a tiny fraction.
        EXPECT_NEAR(b.minX(), c.box.minX(), 1e-3f);
        EXPECT_NEAR(b.minY(), c.box.minY(), 1e-3f);
        EXPECT_NEAR(b.size.width, c.box.size.width, 1e-3f);
        EXPECT_NEAR(b.size.height, c.box.size.height, 1e-3f);
    }
}

TEST_F(SpriteTest, MissingPictureShowsThePlaceholderAndLogsOnce) {
    TempDir dir;
    // Must be in place before the first create, which is the one that logs the missing picture;
    // the second create of the same name adds no line.
    LogCapture logs;
    Sprite* a = Sprite::create("no_such_picture.png");
    Sprite* b = Sprite::create("no_such_picture.png");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a->texture(), nullptr);
    EXPECT_TRUE(a->texture()->isPlaceholder());
    EXPECT_EQ(a->contentSize(), Size(32, 32));
    EXPECT_EQ(a->picture(), "no_such_picture.png");
    EXPECT_EQ(logs.count("texture: no_such_picture.png: not found"), 1);
    EXPECT_EQ(logs.lines.size(), 1u);
}

TEST_F(SpriteTest, DrawsOneQuadTintedByColourAndOpacityWithFlipsInTheUv) {
    TempDir dir;
    dir.writePicture("a.png", 10, 10);
    Sprite* s = Sprite::create("a.png");
    s->setColor({200, 100, 50});
    RecordingCanvas canvas;
    s->draw(canvas, Affine::identity(), 0.5f);
    ASSERT_EQ(canvas.quads.size(), 1u);
    EXPECT_EQ(canvas.quads[0].texture, s->texture());
    EXPECT_EQ(canvas.quads[0].size, Size(10, 10));
    // Half opacity gives alpha 0.5 * 255 = 127.5, rounded to 128. Red, green and blue stay as set,
    // not multiplied by the alpha.
    EXPECT_EQ(canvas.quads[0].color, (Color4B{200, 100, 50, 128}));
    EXPECT_EQ(canvas.quads[0].uv, Rect(0, 0, 1, 1));

    s->setFlippedX(true);
    s->draw(canvas, Affine::identity(), 1);
    // The flip starts u at 1 and runs it back by a width of -1, leaving the quad's geometry alone.
    // The canvas keeps earlier quads, so this draw is at index 1.
    EXPECT_EQ(canvas.quads[1].uv, Rect(1, 0, -1, 1));

    Sprite* empty = Sprite::create();
    empty->draw(canvas, Affine::identity(), 1);
    // Still two quads, so drawing the sprite without a picture added none.
    EXPECT_EQ(canvas.quads.size(), 2u);
    EXPECT_EQ(empty->contentSize(), Size());
}

}  // namespace
}  // namespace vq::test
