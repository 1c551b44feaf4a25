// The GL ES 2 canvas draws the frames the SDL canvas draws, in as few draws as there are runs of
// one texture. Drawn on a hidden window of SDL's offscreen video driver (no display needed).
#include "backends/sdl/gles_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core_fixtures.h"
#include "gles_fixture.h"
#include "io_fixtures.h"
#include "one_colour_fixture.h"
#include "temp_dir.h"
#include "vq/files.h"
#include "vq/sprite.h"
#include "vq/texture.h"
#include "vq/view.h"

namespace vq::test {
namespace {

Image solid(Color4B c, int side = 8) {
    Image image;
    image.width = image.height = side;
    image.pixels.resize(static_cast<std::size_t>(side * side * 4));
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = c.r;
        image.pixels[i + 1] = c.g;
        image.pixels[i + 2] = c.b;
        image.pixels[i + 3] = c.a;
    }
    return image;
}

class GlesCanvasTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        gles_ = offscreenGles();
        if (!gles_) GTEST_SKIP() << "no GL ES 2 context on the offscreen video driver";
        Director::instance().setView(std::make_unique<HeadlessView>(Size(100, 100)));
        Director::instance().view()->setDesignResolution({100, 100}, ResolutionPolicy::ShowAll);
        TextureCache::instance().add("a.png", solid({255, 0, 0, 255}));
        TextureCache::instance().add("b.png", solid({0, 0, 255, 255}));
        TextureCache::instance().add("soft.png", solid({0, 255, 0, 96}));
        gles_->setBeforePresent([this](detail::WindowRenderer& r) { ASSERT_TRUE(r.readPixels(shot_)); });
    }
    void TearDown() override {
        if (gles_) gles_->setBeforePresent(nullptr);
        TextureCache::instance().clear();
        CoreTest::TearDown();
    }

    // One 10 x 10 sprite per letter of `sequence` ('a', 'b': opaque; 's': see-through green),
    // each 5 units right of the one before, all overlapping.
    void lineUp(const std::string& sequence) {
        float x = 15;
        for (char c : sequence) {
            Sprite* s = Sprite::create(c == 's' ? "soft.png" : std::string(1, c) + ".png");
            s->setScale(10.0f / 8);
            s->setPosition(x, 55);
            stage()->addChild(s);
            x += 5;
        }
    }
    // Draws the director's frame through the canvas; returns its draw calls.
    int drawn(Color4B fade = {0, 0, 0, 0}) {
        FrameContent content = Director::instance().frameContent();
        content.fade = fade;
        gles_->canvas().resetDrawCalls();
        gles_->drawFrame(content);
        return gles_->canvas().drawCalls();
    }
    Color4B pixel(int x, int y) const {
        const std::uint8_t* p = &shot_.pixels[(static_cast<std::size_t>(y) * shot_.width + x) * 4];
        return Color4B{p[0], p[1], p[2], 255};
    }

    detail::GlesRenderer* gles_ = nullptr;
    Image shot_;
};

TEST_F(GlesCanvasTest, EachRunOfOneTextureIsOneDrawAndAFillJoinsTheRuns) {
    const struct {
        const char* sequence;
        bool fade;
        int draws;
    } cases[] = {
        {"aaaa", false, 1}, {"aabb", false, 2}, {"abab", false, 4}, {"aab", true, 3}, {"", true, 1}, {"", false, 0},
    };
    for (const auto& c : cases) {
        stage()->removeAllChildren();
        lineUp(c.sequence);
        EXPECT_EQ(drawn(c.fade ? Color4B{0, 0, 0, 100} : Color4B{0, 0, 0, 0}), c.draws) << c.sequence;
    }
}

TEST_F(GlesCanvasTest, LaterPicturesCoverEarlierOnesAndTheFadeCoversAll) {
    // Sprites centred at x = 15, 20, 25 (10 wide), y from 50 to 60 units: rows 40 to 50.
    lineUp("aba");
    drawn();
    ASSERT_EQ(shot_.width, 100);
    ASSERT_EQ(shot_.height, 100);
    EXPECT_EQ(pixel(12, 45), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(pixel(17, 45), (Color4B{0, 0, 255, 255}));
    EXPECT_EQ(pixel(23, 45), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(pixel(5, 45), (Color4B{0, 0, 0, 255}));
    EXPECT_EQ(pixel(17, 70), (Color4B{0, 0, 0, 255}));  // the top row is the picture's top
    drawn({255, 255, 255, 255});
    EXPECT_EQ(pixel(17, 45), (Color4B{255, 255, 255, 255}));
    EXPECT_EQ(pixel(90, 90), (Color4B{255, 255, 255, 255}));
}

TEST_F(GlesCanvasTest, TheFrameIsTheOffscreenRenderersFrame) {
    lineUp("abs");
    Sprite* turned = Sprite::create("b.png");
    turned->setScale(4);
    turned->setRotation(30);
    turned->setOpacity(200);
    turned->setPosition(60, 30);
    stage()->addChild(turned);
    Sprite* tinted = Sprite::create("a.png");
    tinted->setScale(3);
    tinted->setColor({255, 128, 0});
    tinted->setFlippedX(true);
    tinted->setPosition(70, 75);
    stage()->addChild(tinted);
    const Color4B fade{0, 0, 40, 90};
    drawn(fade);

    testsupport::TempDir tmp("vq-gles");
    ASSERT_FALSE(tmp.path().empty());
    FrameContent content = Director::instance().frameContent();
    content.fade = fade;
    const std::string path = tmp.file("soft.png");
    ASSERT_TRUE(createOffscreenRenderer()->saveScreenshot(content, path));
    Image soft;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(FileUtils::instance().readBytes(path, bytes));
    ASSERT_TRUE(decodePng(bytes, soft));
    ASSERT_EQ(soft.width, shot_.width);
    ASSERT_EQ(soft.height, shot_.height);
    // The offscreen rasteriser samples and blends as the GL ES 2 canvas does, turned sprite and
    // mirror included: every channel of every pixel within a step or two of rounding.
    int worst = 0;
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < soft.pixels.size(); ++i) {
        if (i % 4 == 3) continue;
        const int d = std::abs(int(soft.pixels[i]) - int(shot_.pixels[i]));
        if (d > worst) {
            worst = d;
            worstAt = i / 4;
        }
    }
    EXPECT_LE(worst, 2) << "at pixel " << worstAt % 100 << "," << worstAt / 100;
}

TEST_F(GlesCanvasTest, ARunLongerThanTheFirstArraysGrowsThemAndStaysOneDraw) {
    const int quads = detail::BatchCanvas::kInitialVertices / 4 * 2 + 1;
    for (int i = 0; i < quads; ++i) {
        Sprite* s = Sprite::create("a.png");
        s->setPosition(i + 1 == quads ? 80 : 10, 50);  // the last one, past the first room, on its own
        stage()->addChild(s);
    }
    EXPECT_EQ(drawn(), 1);
    EXPECT_EQ(pixel(80, 50), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(pixel(45, 50), (Color4B{0, 0, 0, 255}));
}

// A node that draws one plain triangle: a frame with it is not made of quads only.
class Triangle : public Node {
public:
    void draw(Canvas& canvas, const Affine& world, float) override {
        const Vertex v[3] = {{world.apply({0, 0}), {0.5f, 0.5f}, {255, 255, 0, 255}},
                             {world.apply({20, 0}), {0.5f, 0.5f}, {255, 255, 0, 255}},
                             {world.apply({0, 20}), {0.5f, 0.5f}, {255, 255, 0, 255}}};
        canvas.drawTriangles(nullptr, v, 3);
    }
};

// Every frame draws from the one index pattern kept on the GPU, a triangle padded to a quad:
// frames with and without a triangle, in either order, draw each frame as it is.
TEST_F(GlesCanvasTest, FramesOfQuadsOnlyAndFramesWithTrianglesTakeTurnsAndDrawTheirOwnPixels) {
    lineUp("aba");
    drawn();
    const Image quadsOnly = shot_;
    Triangle* triangle = makeAutoreleased<Triangle>();
    triangle->setPosition(60, 10);
    stage()->addChild(triangle, -1);  // drawn first: the quads' vertices come after its four
    drawn();
    EXPECT_EQ(pixel(62, 87), (Color4B{255, 255, 0, 255}));  // the triangle
    EXPECT_EQ(pixel(17, 45), (Color4B{0, 0, 255, 255}));    // the sprites as before
    EXPECT_EQ(pixel(23, 45), (Color4B{255, 0, 0, 255}));
    triangle->removeFromParent();
    drawn();
    EXPECT_EQ(shot_.pixels, quadsOnly.pixels);
}

// A picture from a file lives on the GPU only, once the window has its copy: the window draws
// it from there, and a screenshot (offscreen, while the window runs) decodes the file again and
// shows the same pixels as when they were never let go. A picture made in memory keeps its own.
TEST_F(GlesCanvasTest, TheWindowsCopyStandsInForAFilesPixelsAndScreenshotsDecodeThemAgain) {
    TempResourceRoot root("gles-file");
    Image picture;
    picture.width = picture.height = 8;
    for (int i = 0; i < 8 * 8; ++i)
        picture.pixels.insert(picture.pixels.end(), {std::uint8_t(i * 4), std::uint8_t(255 - i * 3), 90, 255});
    ASSERT_TRUE(writePng(root.dir + "pic.png", 8, 8, picture.pixels.data(), 8 * 4));
    Sprite* fromFile = Sprite::create("pic.png");
    fromFile->setScale(5);
    fromFile->setPosition(30, 40);
    stage()->addChild(fromFile);
    lineUp("ab");
    Texture* file = TextureCache::instance().find("pic.png");
    ASSERT_NE(file, nullptr);
    ASSERT_FALSE(file->file().empty());
    LogCapture logs;

    testsupport::TempDir tmp("vq-gles-file");
    const FrameContent content = Director::instance().frameContent();
    ASSERT_TRUE(createOffscreenRenderer()->saveScreenshot(content, tmp.file("kept.png")));
    EXPECT_TRUE(file->hasPixels());

    drawn();
    EXPECT_FALSE(file->hasPixels());
    EXPECT_TRUE(TextureCache::instance().find("a.png")->hasPixels());
    // The middle of texel (4, 4) of the 40 x 40 units spanning x 10..50 and rows 40..80.
    const Color4B texel = pixel(32, 62);
    EXPECT_NEAR(texel.r, picture.pixels[36 * 4], 2);
    EXPECT_NEAR(texel.g, picture.pixels[36 * 4 + 1], 2);
    ASSERT_TRUE(gles_->saveScreenshot(content, tmp.file("reloaded.png")));
    EXPECT_FALSE(file->hasPixels());
    std::vector<std::uint8_t> kept, reloaded;
    ASSERT_TRUE(FileUtils::instance().readBytes(tmp.file("kept.png"), kept));
    ASSERT_TRUE(FileUtils::instance().readBytes(tmp.file("reloaded.png"), reloaded));
    EXPECT_EQ(kept, reloaded);
    // Drawn again, from the copy: nothing decoded, nothing logged.
    drawn();
    EXPECT_FALSE(file->hasPixels());
    EXPECT_TRUE(logs.lines.empty());
}

// A phone may lose the GL context while the game is in the background; SDL then makes the window
// a new one and posts SDL_RENDER_DEVICE_RESET. The canvas makes its program, buffers and texture
// copies again on it (a file's picture decoded from its file once more) and draws the same frame.
TEST_F(GlesCanvasTest, AContextMadeAgainDrawsTheSameFrame) {
    TempResourceRoot root("gles-reset");
    Image picture = solid({30, 200, 120, 255});
    ASSERT_TRUE(writePng(root.dir + "pic.png", 8, 8, picture.pixels.data(), 8 * 4));
    Sprite* fromFile = Sprite::create("pic.png");
    fromFile->setScale(4);
    fromFile->setPosition(70, 30);
    stage()->addChild(fromFile);
    lineUp("abs");
    drawn();
    const Image before = shot_;
    Texture* file = TextureCache::instance().find("pic.png");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->hasPixels());
    // Every picture here is of one colour: one texel each, the file's too once decoded again.
    const detail::GpuTextures<detail::GlesTextureBackend>& copies = gles_->canvas().textures();

    // What SDL's port does on coming back: a new context for the window, the old one gone; and
    // a reset on the context kept (the old objects deleted there first).
    for (const bool newContext : {true, false}) {
        SCOPED_TRACE(newContext ? "a new context" : "the context kept");
        if (newContext) {
            SDL_Window* window = SDL_GL_GetCurrentWindow();
            SDL_GLContext old = SDL_GL_GetCurrentContext();
            ASSERT_NE(window, nullptr);
            SDL_GLContext fresh = SDL_GL_CreateContext(window);
            ASSERT_NE(fresh, nullptr);
            SDL_GL_DeleteContext(old);
            SDL_GL_MakeCurrent(window, fresh);
        }
        LogCapture logs;
        gles_->deviceReset();
        ASSERT_EQ(logs.lines.size(), 1u);
        EXPECT_EQ(logs.lines[0], "render: the GL context was made again; the canvas made its GL objects again");
        for (int frame = 0; frame < 2; ++frame) {
            drawn();
            ASSERT_EQ(shot_.pixels.size(), before.pixels.size());
            EXPECT_TRUE(shot_.pixels == before.pixels) << "frame " << frame;
        }
        EXPECT_FALSE(file->hasPixels());
        EXPECT_EQ(copies.bytes(), 4 * copies.size());
        EXPECT_EQ(logs.lines.size(), 1u);
    }
}

// A picture of one colour is one texel on the GPU; one a pixel apart from it, in colour or in
// alpha alone, is uploaded whole. Drawn where the whole ones are sampled in their one colour only,
// the texel gives the same pixels, byte for byte.
TEST_F(GlesCanvasTest, APictureOfOneColourIsOneTexelAndDrawsWhatTheWholePictureDraws) {
    const Color4B colour{40, 90, 200, 140}, rgbApart{40, 90, 201, 140}, alphaApart{40, 90, 200, 141};
    Texture* one = oneColourPicture("one", colour);
    Texture* rgb = oneColourPicture("rgb", colour, &rgbApart);
    Texture* alpha = oneColourPicture("alpha", colour, &alphaApart);
    Texture* painted = nullptr;
    gles_->setBeforePresent([&](detail::WindowRenderer& r) {
        if (painted) drawClearOfTheLastPixel(r.canvas(), *painted);
        ASSERT_TRUE(r.readPixels(shot_));
    });
    lineUp("ab");
    drawn();  // the scene's own copies made
    const Image scene = shot_;
    const detail::GpuTextures<detail::GlesTextureBackend>& copies = gles_->canvas().textures();
    const struct {
        Texture* texture;
        std::size_t bytes;
    } cases[] = {{one, 4}, {rgb, 8 * 8 * 4}, {alpha, 8 * 8 * 4}};
    std::vector<Image> shots;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texture->name());
        const std::size_t before = copies.bytes();
        painted = c.texture;
        drawn();
        EXPECT_EQ(copies.bytes() - before, c.bytes);
        shots.push_back(shot_);
    }
    EXPECT_FALSE(shots[0].pixels == scene.pixels);
    EXPECT_TRUE(shots[0].pixels == shots[1].pixels);
    EXPECT_TRUE(shots[0].pixels == shots[2].pixels);
    EXPECT_EQ(one->width(), 8);
}

}  // namespace
}  // namespace vq::test
