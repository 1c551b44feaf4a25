/*
 * Builds small node trees and checks what they draw at three levels. A canvas that only records
 * its calls shows the order, world transforms and alpha that drawTree produces. The mapping from
 * design units to pixels is checked as plain arithmetic, and so is the rounding of opacity to
 * alpha. The screenshot tests go the whole way: scene, offscreen renderer, PNG on disk, decoded
 * image, single pixels. Node trees and screenshots share the director and the texture cache, which
 * the common fixture empties before and after every test.
 */
#include "vq/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>
#include <sys/stat.h>

#include "render_fixtures.h"
#include "vq/label.h"
#include "vq/scene.h"
#include "vq/sprite.h"
#include "vq/streak.h"
#include "vq/texture.h"
#include "vq/view.h"
// The pixel mapping is backend-neutral arithmetic behind the SDL renderer.
#include "../../engine/src/render/pixel_mapping.h"

namespace vq::test {
namespace {

class DrawTreeTest : public RenderTest {};

TEST_F(DrawTreeTest, VisitsInZOrderWithCascadingOpacityAndHidesInvisibleSubtrees) {
    TempDir dir;
    // Each node gets a picture of its own because the recorded quads are told apart by texture
    // name alone.
    for (const char* name : {"parent.png", "below.png", "zero.png", "above.png", "hidden.png", "inner.png"})
        dir.writePicture(name, 10, 10);
    Node* root = Node::create();
    Sprite* parent = Sprite::create("parent.png");
    parent->setPosition(100, 100);
    parent->setOpacity(128);
    root->addChild(parent);
    Sprite* above = Sprite::create("above.png");
    Sprite* zero = Sprite::create("zero.png");
    Sprite* below = Sprite::create("below.png");
    Sprite* hidden = Sprite::create("hidden.png");
    // The children are added in an order that differs from their z order, so drawing in insertion
    // order would fail. The child at -1 has to come before its parent's own picture, those at 0
    // and above after it.
    parent->addChild(above, 2);
    parent->addChild(zero, 0);
    parent->addChild(below, -1);
    parent->addChild(hidden, 1);
    hidden->setVisible(false);
    // The inner sprite is itself visible; it must stay undrawn only because its parent is hidden.
    hidden->addChild(Sprite::create("inner.png"));
    zero->setOpacity(128);
    zero->setPosition(20, 0);

    RecordingCanvas canvas;
    drawTree(canvas, root);
    std::vector<std::string> drawn;
    for (const auto& q : canvas.quads) drawn.push_back(q.texture->name());
    EXPECT_EQ(drawn, (std::vector<std::string>{"below.png", "parent.png", "zero.png", "above.png"}));
    // A fatal check, since the lines below index up to quads[3].
    ASSERT_EQ(canvas.quads.size(), 4u);
    EXPECT_EQ(canvas.quads[1].color.a, 128);
    EXPECT_EQ(canvas.quads[2].color.a, 64);  // 128/255 of 128/255
    EXPECT_EQ(canvas.quads[3].color.a, 128);
    // World = parent's world * the node's own: zero's content origin at (95 + 20 - 5, 95 + 0 - 5).
    const Vec2 origin = canvas.quads[2].world.apply({0, 0});
    EXPECT_NEAR(origin.x, 110, 1e-4);
    EXPECT_NEAR(origin.y, 90, 1e-4);

    root->setVisible(false);
    RecordingCanvas none;
    drawTree(none, root);
    EXPECT_TRUE(none.order.empty());
}

// The world transforms are kept on the nodes between drawings: whatever changed since, every
// node must draw where its transform chain puts it now.
TEST_F(DrawTreeTest, KeptWorldTransformsFollowEveryChangeOfTheChain) {
    TempDir dir;
    dir.writePicture("leaf.png", 10, 10);
    Node* root = Node::create();
    Node* arm = Node::create();
    Node* other = Node::create();
    // This second parent never moves during the test. It is there for the reparenting step, where
    // the leaf's world changes although neither its own position nor the new parent's does.
    other->setPosition(300, 0);
    Sprite* leaf = Sprite::create("leaf.png");
    root->addChild(arm);
    root->addChild(other);
    arm->addChild(leaf);
    leaf->setPosition(10, 0);

    // Returns where the leaf's lower left corner was drawn. A lambda that returns a value cannot
    // use ASSERT, so a wrong count is only recorded and (-1, -1) stands in for the missing quad.
    auto drawnOrigin = [&]() {
        RecordingCanvas canvas;
        drawTree(canvas, root);
        EXPECT_EQ(canvas.quads.size(), 1u);
        return canvas.quads.empty() ? Vec2(-1, -1) : canvas.quads[0].world.apply({0, 0});
    };
    // Draws first and asks nodeToWorld() afterwards, then compares the two. At the first drawing
    // the 10 x 10 leaf centred on (10, 0) has its corner at (5, -5); with the arm at (50, 60) it
    // is at (55, 55).
    auto expectAt = [&](const char* what) {
        SCOPED_TRACE(what);
        const Vec2 got = drawnOrigin(), want = leaf->nodeToWorld().apply({0, 0});
        EXPECT_NEAR(got.x, want.x, 1e-3);
        EXPECT_NEAR(got.y, want.y, 1e-3);
    };
    expectAt("first drawing");
    arm->setPosition(50, 60);
    expectAt("the parent moved");
    expectAt("nothing changed");
    // The change is two levels above the leaf: a quarter turn clockwise takes (55, 55) to (55,
    // -55) while the arm and the leaf keep their own values.
    root->setRotation(90);
    expectAt("the root turned");
    // Draws while the leaf is out of sight. This drawing goes by after a change the leaf has not
    // taken in, so the next visible drawing shows whether the change was lost.
    auto drawHidden = [&]() {
        RecordingCanvas canvas;
        drawTree(canvas, root);
        EXPECT_TRUE(canvas.quads.empty());
    };
    leaf->setVisible(false);
    arm->setScale(2);
    drawHidden();
    leaf->setVisible(true);
    expectAt("the parent scaled while the leaf was hidden");
    arm->setVisible(false);
    root->setPosition(5, 5);
    drawHidden();
    arm->setVisible(true);
    expectAt("the root moved while the leaf's parent was hidden");
    // The extra reference keeps the leaf alive between the two parents; it is given back once the
    // new parent holds the leaf.
    leaf->retain();
    arm->removeChild(leaf, false);
    other->addChild(leaf);
    leaf->release();
    expectAt("moved to another parent that did not move");
    {
        // The same tree is drawn with everything shifted up by 100, which nodeToWorld() knows
        // nothing of. The drawing after this block must not reuse worlds kept from the shifted
        // one.
        RecordingCanvas canvas;
        drawTree(canvas, root, Affine{1, 0, 0, 1, 0, 100});
        ASSERT_EQ(canvas.quads.size(), 1u);
        EXPECT_NEAR(canvas.quads[0].world.apply({0, 0}).y, leaf->nodeToWorld().apply({0, 0}).y + 100, 1e-3);
    }
    expectAt("drawn once under another parent world, then as before");
}

// The walk drawTree makes, for tools: the same order, worlds and opacities; with Hidden::Visit
// the hidden subtrees too, in their place; and a walk between drawings never leaves a kept
// transform behind that a later drawing would trust.
TEST_F(DrawTreeTest, TheDrawingOrderWalkIsTheOneDrawTreeMakes) {
    Node* root = Node::create();
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    parent->setOpacity(128);
    root->addChild(parent);
    Node* above = Node::create();
    Node* below = Node::create();
    Node* hidden = Node::create();
    Node* inner = Node::create();
    // Only the first entry spells out std::pair; the element type is deduced from it, and the
    // other braces are then read as pairs.
    for (auto [node, name] : {std::pair{root, "root"}, {parent, "parent"}, {above, "above"}, {below, "below"},
                              {hidden, "hidden"}, {inner, "inner"}})
        node->setName(name);
    parent->addChild(above, 2);
    parent->addChild(below, -1);
    parent->addChild(hidden, 1);
    hidden->setVisible(false);
    hidden->addChild(inner);
    inner->setPosition(7, 0);

    // One visited node, copied out during the walk. Opacity is the product down the chain as a
    // fraction from 0 to 1, not a 0 to 255 value.
    struct Seen {
        std::string name;
        Vec2 origin;
        float opacity;
    };
    auto walk = [&](Hidden which) {
        std::vector<Seen> seen;
        visitInDrawingOrder(
            root, [&](Node* n, const Affine& world, float opacity) { seen.push_back({n->name(), world.apply({0, 0}), opacity}); },
            which);
        return seen;
    };
    auto names = [](const std::vector<Seen>& seen) {
        std::vector<std::string> out;
        for (const Seen& s : seen) out.push_back(s.name);
        return out;
    };
    // Index 3 is "above": fully opaque itself, it carries its parent's 128/255, and with no
    // position of its own it sits at the parent's x of 100.
    const std::vector<Seen> drawn = walk(Hidden::Skip);
    ASSERT_EQ(names(drawn), (std::vector<std::string>{"root", "below", "parent", "above"}));
    EXPECT_FLOAT_EQ(drawn[3].opacity, 128.0f / 255.0f);
    EXPECT_NEAR(drawn[3].origin.x, 100, 1e-4);
    // The hidden node has z 1, so it and its child come after the parent and before "above" at z
    // 2. Index 4 is the inner node, at x = 100 + 0 + 7.
    const std::vector<Seen> all = walk(Hidden::Visit);
    ASSERT_EQ(names(all), (std::vector<std::string>{"root", "below", "parent", "hidden", "inner", "above"}));
    EXPECT_NEAR(all[4].origin.x, 107, 1e-4);

    // Walked with its hidden parent at one place, drawn at another once shown.
    TempDir dir;
    dir.writePicture("leaf.png", 10, 10);
    Sprite* leaf = Sprite::create("leaf.png");
    inner->addChild(leaf);
    // This walk reaches the leaf with the parent at (100, 100). The next one sees the parent at
    // its new place but passes over the hidden branch. A world kept from the first walk would draw
    // the leaf's corner at (102, 95) instead of (202, 295).
    walk(Hidden::Visit);
    parent->setPosition(200, 300);
    walk(Hidden::Skip);
    hidden->setVisible(true);
    RecordingCanvas canvas;
    drawTree(canvas, root);
    ASSERT_EQ(canvas.quads.size(), 1u);
    const Vec2 got = canvas.quads[0].world.apply({0, 0}), want = leaf->nodeToWorld().apply({0, 0});
    EXPECT_NEAR(got.x, want.x, 1e-3);
    EXPECT_NEAR(got.y, want.y, 1e-3);
}

TEST(PixelMappingTest, PlacesTheDesignAreaAsTheViewDoesOnEveryTarget) {
    // The frame is the view's size and the output the render target's; they differ only in the
    // high density case.
    struct Case {
        const char* what;
        Size frame, output;
    } cases[] = {
        {"same shape, twice the size", {960, 1600}, {960, 1600}},
        {"wider: bars left and right", {1200, 1000}, {1200, 1000}},
        {"taller: bars top and bottom", {1080, 2340}, {1080, 2340}},
        {"high density: twice the frame's pixels", {600, 900}, {1200, 1800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessView view(c.frame);
        view.setDesignResolution({480, 800}, ResolutionPolicy::ShowAll);
        const detail::PixelMapping m = detail::mappingForView(view, c.output);
        // Taken from the widths alone, which is enough because every case scales both sides alike.
        const float density = c.output.width / c.frame.width;
        // Two opposite corners fix scale and offset; the third point is off centre on both axes,
        // so a swapped or unflipped axis shows. For the 1200 x 1000 frame the scale is 1.25, the
        // area 600 x 1000, and each side bar 300 wide.
        for (Vec2 p : {Vec2(0, 0), Vec2(480, 800), Vec2(120, 650)}) {
            const Vec2 want = view.designToPixels(p) * density;
            EXPECT_NEAR(m.toPixels(p).x, want.x, 1e-3);
            EXPECT_NEAR(m.toPixels(p).y, want.y, 1e-3);
        }
        // The design area is centred and whole inside the target.
        const Rect area = m.designArea({480, 800});
        EXPECT_NEAR(area.minX(), c.output.width - area.maxX(), 1e-3);
        EXPECT_NEAR(area.minY(), c.output.height - area.maxY(), 1e-3);
        // The area must fill the target in at least one direction; otherwise a centred but too
        // small area would pass the checks above.
        EXPECT_TRUE(std::fabs(area.size.width - c.output.width) < 1e-3 ||
                    std::fabs(area.size.height - c.output.height) < 1e-3);
    }
    // One unit is one pixel here and only y is turned over: the pixel row is 800 - y, so the top
    // of the design area is row 0.
    const detail::PixelMapping flat = detail::mappingOneToOne(800);
    EXPECT_EQ(flat.toPixels({0, 800}), Vec2(0, 0));
    EXPECT_EQ(flat.toPixels({480, 0}), Vec2(480, 800));
}

// --- The SDL software renderer, end to end through PNG files ---

class ScreenshotTest : public RenderTest {
protected:
    // Renders the director's current frame content and reads it back through the PNG file.
    // Failures are recorded without stopping, as the function returns a value; with no renderer
    // the image comes back as constructed. A second call in one test overwrites the first picture.
    Image shoot() {
        std::unique_ptr<Renderer> renderer = createOffscreenRenderer();
        EXPECT_NE(renderer, nullptr);
        Image image;
        if (!renderer) return image;
        const std::string path = dir_.file("shot.png");
        EXPECT_TRUE(renderer->saveScreenshot(Director::instance().frameContent(), path));
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(FileUtils::instance().readBytes(path, bytes));
        std::string error;
        EXPECT_TRUE(decodePng(bytes, image, &error)) << error;
        return image;
    }
    // Design coordinates (y up) to the pixel of the 480 x 800 picture.
    static Color4B at(const Image& image, float x, float y) {
        // Design y 0 is the bottom row: in a picture 800 high it becomes row 799, and y 799
        // becomes row 0. Fractions are cut off. Nothing is range checked, so the point must lie
        // inside the picture.
        const int px = static_cast<int>(x), py = image.height - 1 - static_cast<int>(y);
        const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(py) * image.width + px) * 4];
        return Color4B{p[0], p[1], p[2], p[3]};
    }
    // Compares channel by channel, alpha included, leaving room for rounding in blending and
    // sampling.
    static bool near(Color4B a, Color4B b, int tolerance = 3) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
    }
    // On the search path, so sprites find their pictures by bare name. As a member it outlives
    // TearDown, which clears the texture cache before the folder goes.
    TempDir dir_;
};

TEST_F(ScreenshotTest, ARotatedSpriteShowsItsColourOnABlackBackground) {
    // The picture is white, so the tint set below comes out as the exact colour on screen.
    dir_.writePicture("bar.png", 200, 20);
    Scene* scene = Scene::create();
    Sprite* bar = Sprite::create("bar.png");
    bar->setColor({200, 40, 90});
    bar->setPosition(240, 400);
    bar->setRotation(30);  // clockwise
    scene->addChild(bar);
    Director::instance().runWithScene(scene);

    const Image shot = shoot();
    ASSERT_EQ(shot.width, 480);
    ASSERT_EQ(shot.height, 800);
    const Color4B colour{200, 40, 90, 255}, black{0, 0, 0, 255};
    EXPECT_TRUE(near(at(shot, 240, 400), colour));
    // 80 units along the bar's axis, turned 30 degrees clockwise: right and down.
    const float c = std::cos(degreesToRadians(30)), s = std::sin(degreesToRadians(30));
    // The bar reaches 100 along its axis and 10 to either side. This point is about (309, 360),
    // well inside; the unturned point (320, 400) tested below lies 40 off the axis and is clear of
    // the bar.
    EXPECT_TRUE(near(at(shot, 240 + 80 * c, 400 - 80 * s), colour));
    EXPECT_TRUE(near(at(shot, 240 - 80 * c, 400 + 80 * s), colour));
    // Where the bar would be unturned, and turned the other way: background.
    EXPECT_TRUE(near(at(shot, 320, 400), black));
    EXPECT_TRUE(near(at(shot, 240 + 80 * c, 400 + 80 * s), black));
    for (Vec2 corner : {Vec2(0, 0), Vec2(479, 0), Vec2(0, 799), Vec2(479, 799)})
        EXPECT_TRUE(near(at(shot, corner.x, corner.y), black)) << corner.x << "," << corner.y;
}

// A node scaled far beyond the screen costs what the screen costs: SDL is never handed a picture
// or a vertex far outside it (a turned 32,000-pixel copy would need gigabytes).
TEST_F(ScreenshotTest, AHugelyScaledSpriteCoversTheScreenCheaply) {
    dir_.writePicture("tile.png", 64, 64, {30, 200, 60, 255});
    struct Case {
        const char* what;
        float scale, rotation;
        bool covers;
    } cases[] = {
        {"scaled 500, turned", 500, 30, true},
        {"scaled 500, upright", 500, 0, true},
        {"scaled 1e30", 1e30f, 10, false},  // nothing sensible to draw; it must not crash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene* scene = Scene::create();
        Sprite* big = Sprite::create("tile.png");
        big->setPosition(240, 400);
        big->setScale(c.scale);
        big->setRotation(c.rotation);
        scene->addChild(big);
        Director::instance().runWithScene(scene);
        const Image shot = shoot();
        ASSERT_EQ(shot.width, 480);
        // For the 1e30 case, getting a picture of the right width is the whole check.
        if (!c.covers) continue;
        // The square's half side is 16,000 and the farthest corner about 466 from its centre, so
        // these points are covered at any rotation.
        for (Vec2 p : {Vec2(240, 400), Vec2(0, 0), Vec2(479, 799), Vec2(0, 799)})
            EXPECT_TRUE(near(at(shot, p.x, p.y), {30, 200, 60, 255})) << p.x << "," << p.y;
    }
}

TEST_F(ScreenshotTest, OpacityAndMirroringReachThePixels) {
    // Left half red, right half blue.
    std::vector<std::uint8_t> px(40 * 20 * 4);
    // Green is never written: the vector starts at zero, so every pixel is pure red or pure blue.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* p = &px[(y * 40 + x) * 4];
            p[0] = x < 20 ? 255 : 0;
            p[2] = x < 20 ? 0 : 255;
            p[3] = 255;
        }
    ASSERT_TRUE(writePng(dir_.file("halves.png"), 40, 20, px.data(), 40 * 4));
    Scene* scene = Scene::create();
    Sprite* plain = Sprite::create("halves.png");
    plain->setPosition(100, 100);
    Sprite* mirrored = Sprite::create("halves.png");
    mirrored->setPosition(300, 100);
    // Mirroring turns the picture about its centre, so it still covers x 280 to 320 and only the
    // halves change sides.
    mirrored->setScaleX(-1);
    // The opacity is set on a plain node that draws nothing, so the faded pixels prove that it
    // reaches the child sprite.
    Node* panel = Node::create();
    panel->setOpacity(128);
    Sprite* faded = Sprite::create("halves.png");
    faded->setPosition(100, 300);
    panel->addChild(faded);
    scene->addChild(plain);
    scene->addChild(mirrored);
    scene->addChild(panel);
    Director::instance().runWithScene(scene);

    const Image shot = shoot();
    // The plain sprite covers x 80 to 120 with its seam at 100; sampling 10 to each side stays
    // clear of both the seam and the outer edges.
    EXPECT_TRUE(near(at(shot, 90, 100), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(shot, 110, 100), {0, 0, 255, 255}));
    EXPECT_TRUE(near(at(shot, 290, 100), {0, 0, 255, 255}));
    EXPECT_TRUE(near(at(shot, 310, 100), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(shot, 90, 300), {128, 0, 0, 255}, 4));  // half of red over black
}

TEST_F(ScreenshotTest, TheFadeOverlayDarkensTheRunningScene) {
    dir_.writePicture("white.png", 50, 50);
    Scene* first = Scene::create();
    Sprite* s = Sprite::create("white.png");
    s->setPosition(240, 400);
    first->addChild(s);
    Director& director = Director::instance();
    director.runWithScene(first);
    director.drawFrame(1.0f / 60);
    director.replaceSceneFade(Scene::create(), 1.0f);
    for (int i = 0; i < 16; ++i) director.drawFrame(1.0f / 60);  // a quarter of the way: half dark
    // One frame more or less shifts the alpha by about 0.033, which is beyond this tolerance, so
    // the frame count above has to be exact.
    ASSERT_NEAR(director.transitionOverlayAlpha(), 0.5f, 0.02f);
    // The old scene is still the running one at this point, so the picture must show its white
    // sprite under the overlay.
    ASSERT_EQ(director.runningScene(), first);
    const Image shot = shoot();
    // An alpha between 0.48 and 0.52 leaves white at about 122 to 133, hence the wider tolerance
    // of 6.
    EXPECT_TRUE(near(at(shot, 240, 400), {128, 128, 128, 255}, 6));
    EXPECT_TRUE(near(at(shot, 10, 10), {0, 0, 0, 255}));
}

TEST_F(ScreenshotTest, TrianglesOfAStreakAreDrawn) {
    Scene* scene = Scene::create();
    MotionStreak* streak = MotionStreak::create(1.0f, 5, 20, {0, 255, 0}, "");
    scene->addChild(streak);
    Director::instance().runWithScene(scene);
    // Moves from x = 100 to 300 in steps of 20, with an update after each move so the streak can
    // take up the new position. The eleven updates add up to only 0.011, so the trail has hardly
    // aged.
    for (int i = 0; i <= 10; ++i) {
        streak->setPosition(100 + 20.0f * i, 600);
        streak->update(0.001f);
    }
    const Image shot = shoot();
    // The first point is in the middle of the path. The other two are 20 above it and 50 to the
    // left of its start, where nothing may be drawn.
    EXPECT_GT(at(shot, 200, 600).g, 200);
    EXPECT_EQ(at(shot, 200, 620).g, 0);
    EXPECT_EQ(at(shot, 50, 600).g, 0);
}

TEST_F(ScreenshotTest, ALabelDrawsNonBackgroundPixels) {
    std::string font;
    // The loop does not stop at a match, so when both folders have the font the later one is used.
    for (const std::string& dir : {std::string(VQ_TEST_RES_DIR) + "/fonts", std::string("/usr/share/fonts/truetype/comfortaa")}) {
        struct stat st;
        if (::stat((dir + "/Comfortaa-Bold.ttf").c_str(), &st) == 0) font = dir + "/Comfortaa-Bold.ttf";
    }
    if (font.empty()) GTEST_SKIP() << "no Comfortaa font on this machine (fonts-comfortaa)";
    Scene* scene = Scene::create();
    Label* label = Label::create("HELLO", font, 48);
    label->setPosition(240, 200);
    label->setColor({255, 255, 0});
    scene->addChild(label);
    Director::instance().runWithScene(scene);

    const Image shot = shoot();
    // The label hangs directly under the scene, so its box is in the same units as the picture,
    // one design unit to a pixel.
    const Rect box = label->boundingBox();
    int ink = 0, outside = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const Color4B c = at(shot, static_cast<float>(x), static_cast<float>(y));
            // Alpha is left out because the background is opaque black; any colour at all counts
            // as ink, including the dim edges of the letters.
            if (c.r == 0 && c.g == 0 && c.b == 0) continue;
            if (box.contains({static_cast<float>(x), static_cast<float>(y)})) {
                ++ink;
                EXPECT_EQ(c.b, 0);  // yellow tint: no blue
            } else {
                ++outside;
            }
        }
    // A low floor that only shows that letters were drawn. The zero below is strict: no glyph may
    // reach outside the bounding box.
    EXPECT_GT(ink, 200);
    EXPECT_EQ(outside, 0);
}

// The alpha a node draws with is lround's: every halfway case and its neighbours, and a wide
// sample of all the opacities there are.
TEST(AlphaOf, RoundsAsLroundDoesForEveryOpacity) {
    std::vector<float> opacities;
    for (int k = 0; k < 255; ++k) {
        // The division may round, so the float on either side is tested too. For k = 127 the value
        // is exactly 0.5: times 255 it is 127.5 and gives 128, while the next float below gives
        // 127.
        const float half = (k + 0.5f) / 255.0f;
        opacities.insert(opacities.end(), {half, std::nextafter(half, 0.0f), std::nextafter(half, 1.0f)});
    }
    // Bit patterns of non-negative floats rise with their values, so this runs through the range
    // in about five million steps, most densely near zero.
    for (std::uint32_t bits = 0; bits <= 0x3f800000u; bits += 211) {  // 0 up to 1.0f, bit pattern by pattern
        float f;
        // Copying the bytes is the well-defined way to read the bits as a float; a pointer cast
        // would break the aliasing rules.
        std::memcpy(&f, &bits, sizeof f);
        opacities.push_back(f);
    }
    // Steps of 211 end 79 short of the pattern of 1.0f, so full opacity is added by hand.
    opacities.push_back(1.0f);
    // Stops at the first mismatch and prints it in hexadecimal, which identifies the exact float
    // where decimal digits could hide a neighbour.
    for (float o : opacities)
        ASSERT_EQ(alphaOf(o), static_cast<std::uint8_t>(std::lround(o * 255.0f))) << std::hexfloat << o;
}

}  // namespace
}  // namespace vq::test
