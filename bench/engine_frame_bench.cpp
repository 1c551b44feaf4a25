// One frame of the engine with N sprites each running a repeated move and a repeated full turn,
// as Director::drawFrame runs it (tasks, actions, updates, timers, scene change, fade, pool
// drain): once with nothing drawn (the frame step), once drawn by the offscreen (software)
// renderer at the design size.
//
// The "allocs/frame" counter counts heap allocations inside the timed frames; the frame step
// must not allocate in steady state, so it should read 0.
#include <benchmark/benchmark.h>

#include <memory>

#include "alloc_counter.h"
#include "vq/action.h"
#include "vq/director.h"
#include "vq/random.h"
#include "vq/render.h"
#include "vq/scene.h"
#include "vq/sprite.h"
#include "vq/texture.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr const char* kPicture = "bench_sprite.png";

// A 32 x 32 picture with some variety, so the renderer samples real texels.
vq::Image benchPicture() {
    vq::Image image;
    image.width = image.height = 32;
    image.pixels.assign(32 * 32 * 4, 255);
    for (int i = 0; i < 32 * 32; ++i) image.pixels[i * 4 + 1] = static_cast<std::uint8_t>(i % 256);
    return image;
}

// A fresh director running `count` sprites of the bench picture, each moving to and fro between
// two random points and turning, warmed up so every action has started and the pool drained.
void runMovingSprites(int count) {
    vq::Director& director = vq::Director::instance();
    director.reset();
    vq::randomSeed(1);
    vq::TextureCache::instance().add(kPicture, benchPicture());
    vq::Scene* scene = vq::Scene::create();
    for (int i = 0; i < count; ++i) {
        vq::Sprite* s = vq::Sprite::create(kPicture);
        const vq::Vec2 a{vq::randomFloat(0, 480), vq::randomFloat(0, 800)};
        const vq::Vec2 b{vq::randomFloat(0, 480), vq::randomFloat(0, 800)};
        s->setPosition(a);
        s->runAction(vq::RepeatForever::create(
            vq::Sequence::create({vq::MoveTo::create(1.0f, b), vq::MoveTo::create(1.0f, a)})));
        s->runAction(vq::RepeatForever::create(vq::RotateBy::create(2.0f, 360)));
        scene->addChild(s);
    }
    director.runWithScene(scene);
    for (int i = 0; i < 120; ++i) director.drawFrame(kFrame);
}

void timeFrames(benchmark::State& state, int count) {
    vq::Director& director = vq::Director::instance();
    const long before = alloc_counter::allocations().load();
    for (auto _ : state) director.drawFrame(kFrame);
    const long allocations = alloc_counter::allocations().load() - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(double(allocations) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations() * count);
}

void tearDown() {
    vq::Director::instance().setRenderer(nullptr);
    vq::Director::instance().reset();
    vq::TextureCache::instance().clear();
}

void BM_SpritesMovingAndTurning_FrameStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    runMovingSprites(count);
    timeFrames(state, count);
    tearDown();
}
BENCHMARK(BM_SpritesMovingAndTurning_FrameStep)->Arg(30)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SpritesMovingAndTurning_Offscreen(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::unique_ptr<vq::Renderer> renderer = vq::createOffscreenRenderer();
    if (!renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    runMovingSprites(count);
    vq::Director::instance().setRenderer(renderer.get());
    vq::Director::instance().drawFrame(kFrame);  // uploads the texture once, outside the timing
    timeFrames(state, count);
    tearDown();
}
BENCHMARK(BM_SpritesMovingAndTurning_Offscreen)->Arg(30)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
