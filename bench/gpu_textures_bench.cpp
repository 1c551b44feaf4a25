// What the window's test for a picture of one colour costs against the upload it precedes: the
// test alone on a 480 x 800 picture of one colour (every pixel read), on one apart in its last
// pixel only (every pixel read, then uploaded whole) and on the game's own pictures (they differ
// early); and the GL ES 2 upload (glTexImage2D on the offscreen video driver, the texture made and
// deleted) of the same pictures with the test and, for comparison, uploaded whole without it.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>

#include "backends/sdl/gles_canvas.h"
#include "backends/sdl/gles_renderer.h"
#include "vq/files.h"
#include "vq/log.h"
#include "vq/texture.h"

namespace {

using vq::detail::OneColour;

vq::Image veil(bool lastApart) {
    vq::Image image;
    image.width = 480;
    image.height = 800;
    for (int i = 0; i < 480 * 800; ++i) image.pixels.insert(image.pixels.end(), {0, 0, 0, 140});
    if (lastApart) image.pixels.back() = 141;
    return image;
}

// Arg 0: a 480 x 800 picture of one colour; 1: the same with its last pixel apart; 2: the menu's
// background; 3: dim.png itself.
vq::Texture* picture(int which) {
    static bool searched = false;
    if (!searched) {
        searched = true;
        vq::setLogToStderr(false);
        vq::FileUtils::instance().addSearchPath(VQ_BENCH_RES_DIR);
    }
    vq::TextureCache& cache = vq::TextureCache::instance();
    if (which >= 2) return cache.add(which == 2 ? "bgMenu.png" : "dim.png");
    const std::string name = which == 0 ? "veil" : "veil, last apart";
    vq::Texture* made = cache.find(name);
    return made ? made : cache.add(name, veil(which == 1));
}

void BM_AllPixelsAlike(benchmark::State& state) {
    vq::Texture* t = picture(static_cast<int>(state.range(0)));
    const std::size_t count = static_cast<std::size_t>(t->width()) * static_cast<std::size_t>(t->height());
    bool alike = false;
    for (auto _ : state) {
        alike = vq::detail::allPixelsAlike(t->pixels(), count);
        benchmark::DoNotOptimize(alike);
    }
    state.SetLabel(t->name() + (alike ? ": one colour" : ": apart"));
}
BENCHMARK(BM_AllPixelsAlike)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// A GL ES 2 context on a hidden window of the offscreen video driver, kept to the end.
const vq::detail::GlesFunctions* gles() {
    static vq::detail::GlesFunctions gl;
    static bool ok = [] {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        vq::detail::GlesRenderer::requestContext();
        SDL_Window* window = SDL_CreateWindow("upload", 0, 0, 480, 800, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        return window && SDL_GL_CreateContext(window) && gl.load();
    }();
    return ok ? &gl : nullptr;
}

// Args: the picture (as above); 1 with the test (the window's uploads), 0 whole without it.
void BM_GlesUpload(benchmark::State& state) {
    const vq::detail::GlesFunctions* gl = gles();
    if (!gl) return state.SkipWithError("no GL ES 2 context on the offscreen video driver");
    vq::Texture* t = picture(static_cast<int>(state.range(0)));
    const OneColour oneColour = state.range(1) ? OneColour::OneTexel : OneColour::Whole;
    const vq::detail::GlesTextureBackend backend{gl};
    int side = 0;
    for (auto _ : state) {
        const vq::detail::CopyPixels pixels(*t, oneColour);
        backend.destroy(backend.upload(*t, pixels));
        side = pixels.width();
    }
    state.SetLabel(t->name() + (side == 1 ? ": one texel" : ": whole"));
}
BENCHMARK(BM_GlesUpload)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
