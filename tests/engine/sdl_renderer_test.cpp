// The SDL canvas gathers pictures into runs of one texture and hands each run to SDL in one call,
// in drawing order. Drawn here on SDL's software renderer over a surface, so no display is needed.
#include "backends/sdl/sdl_renderer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gles_fixture.h"
#include "one_colour_fixture.h"
#include "vq/texture.h"

namespace vq::test {
namespace {

Texture* solid(const std::string& name, Color4B c) {
    Image image;
    image.width = image.height = 8;
    image.pixels.resize(8 * 8 * 4);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = c.r;
        image.pixels[i + 1] = c.g;
        image.pixels[i + 2] = c.b;
        image.pixels[i + 3] = c.a;
    }
    Texture* t = Texture::create(name, std::move(image));
    t->retain();
    return t;
}

class SdlCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface_, nullptr);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        textures_['A'] = solid("a", {255, 0, 0, 255});
        textures_['B'] = solid("b", {0, 0, 255, 255});
        // Upright pictures only: the canvas batches everything, as on a window's renderer.
        canvas_ = std::make_unique<detail::SdlCanvas>(renderer_, false);
        canvas_->setMapping(detail::mappingOneToOne(100), Size(100, 100));
    }
    void TearDown() override {
        canvas_.reset();
        for (auto& t : textures_) t.second->release();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    // Draws one 10 x 10 picture per letter of `sequence` ('A', 'B'; 'f' a fill), each 5 units to
    // the right of the one before, all overlapping, and returns the SDL calls made.
    int draw(const std::string& sequence, Color4B tint = {255, 255, 255, 255}) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        canvas_->resetDrawCalls();
        float x = 10;
        for (char c : sequence) {
            if (c == 'f') {
                canvas_->fillRect(Rect(0, 0, 1, 1), {255, 255, 255, 255});
            } else {
                canvas_->drawTexture(*textures_.at(c), Rect(0, 0, 1, 1), Size(10, 10), Affine{1, 0, 0, 1, x, 50},
                                     tint);
            }
            x += 5;
        }
        canvas_->flush();
        SDL_RenderPresent(renderer_);
        return canvas_->drawCalls();
    }
    Color4B pixel(int x, int y) const {
        const std::uint8_t* p = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
        return Color4B{p[0], p[1], p[2], p[3]};
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::map<char, Texture*> textures_;
    std::unique_ptr<detail::SdlCanvas> canvas_;
};

TEST_F(SdlCanvasTest, EachRunOfOneTextureIsOneCall) {
    const struct {
        const char* sequence;
        int calls;
    } cases[] = {
        {"AAAAAAAA", 1}, {"AABB", 2}, {"ABAB", 4}, {"AAfAA", 3}, {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(draw(c.sequence), c.calls) << c.sequence;
}

TEST_F(SdlCanvasTest, LaterPicturesCoverEarlierOnesInsideARunAndAcrossRuns) {
    // Pictures from x = 10, 15, 20 (10 wide), y from 40 to 50 in pixels.
    const Color4B red{255, 0, 0, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 255};
    draw("ABA");
    EXPECT_EQ(pixel(12, 45), red);
    EXPECT_EQ(pixel(17, 45), blue);
    EXPECT_EQ(pixel(22, 45), red);
    draw("AAB");
    EXPECT_EQ(pixel(17, 45), red);
    EXPECT_EQ(pixel(22, 45), blue);
    EXPECT_EQ(pixel(5, 45), black);

}

TEST_F(SdlCanvasTest, TheTintAndOpacityTravelWithEachPicture) {
    draw("A", {255, 255, 255, 128});
    const Color4B half = pixel(15, 45);
    EXPECT_NEAR(half.r, 128, 2);
    EXPECT_EQ(half.b, 0);
    draw("B", {0, 255, 255, 255});  // blue stays, nothing of the red the canvas drew before
    EXPECT_EQ(pixel(15, 45), (Color4B{0, 0, 255, 255}));
}

TEST_F(SdlCanvasTest, ARunLongerThanTheFirstBuffersGrowsThemAndStaysOneCall) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    canvas_->resetDrawCalls();
    const int quads = detail::SdlCanvas::kInitialVertices / 4 * 2 + 1;
    for (int i = 0; i < quads; ++i) {
        const float x = i + 1 == quads ? 60 : 10;  // the last one, past the first room, on its own
        canvas_->drawTexture(*textures_.at('A'), Rect(0, 0, 1, 1), Size(10, 10), Affine{1, 0, 0, 1, x, 50},
                             {255, 255, 255, 255});
    }
    canvas_->flush();
    EXPECT_EQ(canvas_->drawCalls(), 1);
    EXPECT_EQ(pixel(65, 45), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(pixel(40, 45), (Color4B{0, 0, 0, 255}));
}

// On SDL's GPU renderer a picture of one colour is one texel; one a pixel apart from it, in colour
// or in alpha alone, is whole; drawn where the whole ones are sampled in their one colour only, the
// texel gives the same pixels. The software renderer's copies stay whole.
TEST_F(SdlCanvasTest, APictureOfOneColourIsOneTexelOnAGpuRendererAndDrawsWhatTheWholePictureDraws) {
    SDL_Renderer* gpu = offscreenSdlRenderer();
    if (!gpu) GTEST_SKIP() << "no accelerated SDL renderer on the offscreen video driver";
    const Color4B colour{40, 90, 200, 140}, rgbApart{40, 90, 201, 140}, alphaApart{40, 90, 200, 141};
    Texture* pictures[] = {oneColourPicture("one", colour), oneColourPicture("rgb", colour, &rgbApart),
                                 oneColourPicture("alpha", colour, &alphaApart)};
    for (const auto& [renderer, oneSide] : {std::pair{gpu, 1}, std::pair{renderer_, 8}}) {
        SCOPED_TRACE(renderer == gpu ? "GPU" : "software");
        detail::SdlCanvas canvas(renderer, false, detail::PixelUse::Free);
        canvas.setMapping(detail::mappingOneToOne(100), Size(100, 100));
        std::vector<std::vector<std::uint8_t>> shots;
        for (Texture* t : pictures) {
            SDL_SetRenderDrawColor(renderer, 30, 60, 90, 255);
            SDL_RenderClear(renderer);
            drawClearOfTheLastPixel(canvas, *t);
            canvas.flush();
            shots.emplace_back(100 * 100 * 4);
            ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, shots.back().data(), 100 * 4), 0);
            int w = 0, h = 0;
            ASSERT_EQ(SDL_QueryTexture(canvas.textures().get(*t), nullptr, nullptr, &w, &h), 0);
            const int side = t == pictures[0] ? oneSide : 8;
            EXPECT_EQ(std::make_pair(w, h), std::make_pair(side, side)) << t->name();
        }
        EXPECT_EQ(canvas.textures().bytes(), static_cast<std::size_t>((oneSide * oneSide + 2 * 64) * 4));
        EXPECT_NE(shots[0][(70 * 100 + 20) * 4 + 1], 60);  // the picture shows over the cleared green
        EXPECT_TRUE(shots[0] == shots[1]);
        EXPECT_TRUE(shots[0] == shots[2]);
    }
    autorelease_pool::drain();
}

}  // namespace
}  // namespace vq::test
