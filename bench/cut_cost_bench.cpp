// What a cut costs besides the frame: the score label's new text (rasterised by the font engine,
// as the gameplay scene's score label: Comfortaa Bold at 40, digits) and the fruit's particle
// burst (the game's own description file, made, put on stage and taken off again).
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <string>

#include "vq/director.h"
#include "vq/files.h"
#include "vq/label.h"
#include "vq/log.h"
#include "vq/particles.h"
#include "vq/scene.h"
#include "vq/texture.h"

namespace {

void setUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    vq::setLogToStderr(false);
    vq::FileUtils::instance().addSearchPath(VQ_BENCH_RES_DIR);
}

// Arg: the outline's width (0: none, as the score label).
void BM_ScoreLabelSetText(benchmark::State& state) {
    setUpOnce();
    vq::Label* label = vq::Label::create("0", "fonts/Comfortaa-Bold.ttf", 40);
    label->retain();
    if (state.range(0) > 0) label->setOutline(vq::Color3B::black(), static_cast<int>(state.range(0)));
    int score = 0;
    for (auto _ : state) {
        score = (score + 7) % 10000;
        label->setText(std::to_string(score));
        vq::autorelease_pool::drain();
    }
    if (label->contentSize().width <= 0) state.SkipWithError("the label drew nothing");
    label->release();
}
BENCHMARK(BM_ScoreLabelSetText)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// The floor: SDL_ttf alone rendering the same text with its glyph cache kept.
void BM_SdlTtfRenderOnly(benchmark::State& state) {
    setUpOnce();
    if (!TTF_WasInit()) TTF_Init();
    TTF_Font* font = TTF_OpenFont((std::string(VQ_BENCH_RES_DIR) + "/fonts/Comfortaa-Bold.ttf").c_str(), 40);
    if (!font) return state.SkipWithError(TTF_GetError());
    int score = 0;
    for (auto _ : state) {
        score = (score + 7) % 10000;
        SDL_FreeSurface(TTF_RenderUTF8_Blended(font, std::to_string(score).c_str(), SDL_Color{255, 255, 255, 255}));
    }
    TTF_CloseFont(font);
}
BENCHMARK(BM_SdlTtfRenderOnly)->Unit(benchmark::kMicrosecond);

void BM_FruitParticleBurst(benchmark::State& state) {
    setUpOnce();
    vq::Director& director = vq::Director::instance();
    director.reset();
    vq::Scene* scene = vq::Scene::create();
    director.runWithScene(scene);
    director.drawFrame(1.0f / 60);
    for (auto _ : state) {
        vq::ParticleSystem* burst = vq::ParticleSystem::create("FruitSplash.plist");
        burst->setTexture(vq::TextureCache::instance().add("WatermelonSplash.png"));
        burst->setPosition(240, 400);
        scene->addChild(burst);
        scene->removeChild(burst);
        vq::autorelease_pool::drain();  // as the frame does: the burst is freed here
    }
    director.reset();
}
BENCHMARK(BM_FruitParticleBurst)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
