// One frame step of the scene-graph core with nothing drawn: N sprites each running a repeated
// move and a repeated full turn, as Director::drawFrame runs them (tasks, actions, updates,
// timers, scene change, fade, pool drain). The "with offscreen rendering" variant of the same
// scene lives in render_frame_bench.cpp, owned by the renderer.
//
// The "allocs/frame" counter counts heap allocations inside the timed frames; the frame step
// must not allocate in steady state, so it should read 0.
#include <benchmark/benchmark.h>


#include "alloc_counter.h"
#include "vq/action.h"
#include "vq/director.h"
#include "vq/random.h"
#include "vq/scene.h"
#include "vq/sprite.h"


namespace {

vq::Scene* movingSprites(int count) {
    vq::Scene* scene = vq::Scene::create();
    for (int i = 0; i < count; ++i) {
        vq::Sprite* s = vq::Sprite::create();
        s->setContentSize({32, 32});
        const vq::Vec2 a{vq::randomFloat(0, 480), vq::randomFloat(0, 800)};
        const vq::Vec2 b{vq::randomFloat(0, 480), vq::randomFloat(0, 800)};
        s->setPosition(a);
        s->runAction(vq::RepeatForever::create(
            vq::Sequence::create({vq::MoveTo::create(1.0f, b), vq::MoveTo::create(1.0f, a)})));
        s->runAction(vq::RepeatForever::create(vq::RotateBy::create(2.0f, 360)));
        scene->addChild(s);
    }
    return scene;
}

void BM_SpritesMovingAndTurning_FrameStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    vq::Director& director = vq::Director::instance();
    director.reset();
    vq::randomSeed(1);
    director.runWithScene(movingSprites(count));
    for (int i = 0; i < 120; ++i) director.drawFrame(1.0f / 60);  // warm up: starts, first drain
    const long before = alloc_counter::allocations().load();
    for (auto _ : state) director.drawFrame(1.0f / 60);
    const long allocations = alloc_counter::allocations().load() - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(double(allocations) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations() * count);
    director.reset();
}
BENCHMARK(BM_SpritesMovingAndTurning_FrameStep)->Arg(30)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
