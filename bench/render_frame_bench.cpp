// Frames with drawing: N sprites each running a move and a rotation, drawn every frame by the
// offscreen (software) renderer at the design size. The frame includes the actions' steps and the
// autorelease drain, as Director::drawFrame runs them.
#include <benchmark/benchmark.h>

#include <memory>

#include "vq/action.h"
#include "vq/director.h"
#include "vq/random.h"
#include "vq/render.h"
#include "vq/scene.h"
#include "vq/sprite.h"
#include "vq/texture.h"

namespace {

vq::Image benchPicture() {
    vq::Image image;
    image.width = image.height = 32;
    image.pixels.assign(32 * 32 * 4, 255);
    for (int i = 0; i < 32 * 32; ++i) image.pixels[i * 4 + 1] = static_cast<std::uint8_t>(i % 256);
    return image;
}

void BM_SpritesMovingAndTurning_Offscreen(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    vq::Director& director = vq::Director::instance();
    director.reset();
    vq::randomSeed(1);
    vq::TextureCache::instance().add("bench_sprite.png", benchPicture());
    std::unique_ptr<vq::Renderer> renderer = vq::createOffscreenRenderer();
    if (!renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    vq::Scene* scene = vq::Scene::create();
    for (int i = 0; i < count; ++i) {
        vq::Sprite* s = vq::Sprite::create("bench_sprite.png");
        const vq::Vec2 a{vq::randomFloat(0, 480), vq::randomFloat(0, 800)};
        const vq::Vec2 b{vq::randomFloat(0, 480), vq::randomFloat(0, 800)};
        s->setPosition(a);
        s->runAction(vq::RepeatForever::create(
            vq::Sequence::create({vq::MoveTo::create(1.0f, b), vq::MoveTo::create(1.0f, a)})));
        s->runAction(vq::RepeatForever::create(vq::RotateBy::create(2.0f, 360)));
        scene->addChild(s);
    }
    director.runWithScene(scene);
    director.setRenderer(renderer.get());
    director.drawFrame(1.0f / 60);  // uploads the texture once, outside the timing
    for (auto _ : state) director.drawFrame(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * count);
    director.setRenderer(nullptr);
    director.reset();
    vq::TextureCache::instance().clear();
}
BENCHMARK(BM_SpritesMovingAndTurning_Offscreen)->Arg(30)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
