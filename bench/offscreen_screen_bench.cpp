// One frame of a busy screen of the game drawn by the offscreen renderer at the design size, as a
// screenshot draws it: a whole-screen backdrop, a popup's dim over it (one colour), a panel at its
// own size, buttons and labels at their own size (some half a pixel off, as centred pictures of
// odd sizes land), turned fruit, and a juice burst of small scaled quads. It is the renderer's
// fill rate that a screenshot costs, not the scene graph's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "vq/director.h"
#include "vq/render.h"
#include "vq/scene.h"
#include "vq/sprite.h"
#include "vq/texture.h"

namespace {

// A picture with some variety in colour and alpha (`soft`: see-through edges, as drawn art has).
vq::Image picture(int w, int h, bool soft) {
    vq::Image image;
    image.width = w;
    image.height = h;
    image.pixels.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 7);
            p[1] = static_cast<std::uint8_t>(y * 3);
            p[2] = static_cast<std::uint8_t>(x + y);
            const int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            p[3] = static_cast<std::uint8_t>(!soft || edge >= 4 ? 255 : edge * 60);
        }
    return image;
}

vq::Sprite* add(vq::Scene* scene, const std::string& name, float x, float y, float scale = 1, float turn = 0) {
    vq::Sprite* s = vq::Sprite::create(name);
    s->setPosition(x, y);
    s->setScale(scale);
    s->setRotation(turn);
    scene->addChild(s);
    return s;
}

void BM_GameScreen_Offscreen(benchmark::State& state) {
    vq::Director& director = vq::Director::instance();
    director.reset();
    vq::TextureCache& cache = vq::TextureCache::instance();
    cache.add("bench_backdrop.png", picture(480, 800, false));
    vq::Image dim = picture(480, 800, false);
    for (std::size_t i = 0; i < dim.pixels.size(); i += 4) {
        const std::uint8_t black140[4] = {0, 0, 0, 140};  // the game's dim.png
        std::copy(black140, black140 + 4, &dim.pixels[i]);
    }
    cache.add("bench_dim.png", std::move(dim));
    cache.add("bench_panel.png", picture(420, 600, true));
    cache.add("bench_button.png", picture(101, 101, true));
    cache.add("bench_fruit.png", picture(90, 90, true));
    cache.add("bench_drop.png", picture(32, 32, true));
    vq::Scene* scene = vq::Scene::create();
    add(scene, "bench_backdrop.png", 240, 400);
    for (int i = 0; i < 4; ++i) add(scene, "bench_fruit.png", 80.0f + i * 100, 300, 1, 25.0f * i + 10);
    for (int i = 0; i < 60; ++i) add(scene, "bench_drop.png", 120.0f + (i % 10) * 24, 200.0f + (i / 10) * 20, 0.6f);
    add(scene, "bench_dim.png", 240, 400);
    add(scene, "bench_panel.png", 240, 400);
    for (int i = 0; i < 12; ++i) add(scene, "bench_button.png", 120.0f + (i % 3) * 120, 200.0f + (i / 3) * 130);
    director.runWithScene(scene);
    std::unique_ptr<vq::Renderer> renderer = vq::createOffscreenRenderer();
    director.setRenderer(renderer.get());
    director.drawFrame(1.0f / 60);  // the copies of the pictures are made once, outside the timing
    for (auto _ : state) director.drawFrame(1.0f / 60);
    director.setRenderer(nullptr);
    director.reset();
    cache.clear();
}
BENCHMARK(BM_GameScreen_Offscreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
