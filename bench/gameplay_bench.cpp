// The gameplay scene's frame in each mode, on the real layout and resources, nothing drawn:
//   - tapping game: the fruit sliding in its row, the knife at rest, three splashes fading and
//     their bursts;
//   - fruit wave with a full playfield: a fruit in flight from each of the eight spawn points, a
//     knife thrown across them, four splashes fading and their bursts;
//   - the same wave playfield, the scene's own step only (mode step, splash fade, collision pass,
//     spawn check) without the engine's actions.
// A frame is Director::drawFrame(1/60) unless said: actions, the scene's step, timers, the pool.
//
// The "allocs/frame" counter counts heap allocations inside the timed frames only. The playfield
// is rebuilt (untimed, uncounted) before any flight ends, so every timed frame is steady state:
// no spawn, no landing, no cut. It should read 0.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "alloc_counter.h"
#include "core/Config.h"
#include "gameplay/GamePlayScene.h"
#include "gameplay/VfxContainer.h"
#include "screens/InGamePopups.h"
#include "services/LocalDataSaveManager.h"
#include "services/SoundManager.h"
#include "vq/director.h"
#include "vq/event.h"
#include "vq/files.h"
#include "vq/log.h"
#include "vq/platform.h"
#include "vq/random.h"
#include "vq/scene.h"
#include "vq/sprite.h"
#include "vq/store.h"
#include "vq/view.h"


namespace {

constexpr float kFrame = 1.0f / 60;
// Frames timed per playfield: the flights last 120 frames, the splashes about 228.
constexpr int kWarmFrames = 2;
constexpr int kTimedFrames = 90;

// The engine and the game's services, once per process: the headless view, the built resources,
// a settings store in a temporary folder, the sounds and particle textures.
void setUpEngineOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    static vq::HeadlessPlatform platform;
    vq::setLogToStderr(false);
    vq::Director::instance().setView(std::make_unique<vq::HeadlessView>(vq::Size{480, 800}));
    vq::FileUtils::instance().addSearchPath(VQ_BENCH_RES_DIR);
    const std::string dir =
        (std::filesystem::temp_directory_path() / "velquar-gameplay-bench").string();
    std::filesystem::create_directories(dir);
    vq::FileUtils::instance().setWritablePath(dir);
    vq::SettingsStore::instance().open(dir + "/settings.vqs");
    LocalDataSaveManager::getInstance()->init();
    SoundManager::getInstance()->loadSounds();
    VfxContainer::getInstance()->loadParticles();
    screens::installInGamePopups();
}

GamePlayScene* startScene(int gameType, core::KnifeType knife) {
    vq::Director& director = vq::Director::instance();
    director.reset();
    vq::randomSeed(1);
    Marvok::Config::gameType = gameType;
    LocalDataSaveManager::getInstance()->saveSelectedKnife(knife);
    vq::Scene* container = GamePlayScene::createScene();
    director.runWithScene(container);
    return dynamic_cast<GamePlayScene*>(container->children().at(0));
}

void touch(vq::TouchPhase phase, vq::Vec2 at) {
    vq::Touch t;
    t.location = at;
    vq::Director::instance().eventDispatcher().dispatchTouches(phase, {t});
}

// Splashes and bursts left by `n` cuts, spread over the screen, without touching the score.
void leaveCutEffects(GamePlayScene* scene, int n) {
    for (int i = 0; i < n; ++i) {
        core::FruitContainer fruit;
        fruit.isActive = true;
        fruit.fruitType = i % 6;
        vq::Sprite* stand = vq::Sprite::create(Marvok::Config::SPR_ORANGE);
        stand->setPosition(80.0f + 100 * i, 300.0f + 60 * i);
        scene->addChild(stand);
        fruit.setSprite(stand);
        scene->createFruitSplash(fruit);
        VfxContainer::getInstance()->playVfx(scene, stand->position(),
                                             static_cast<core::FRUIT_TYPE>(fruit.fruitType));
        scene->removeChild(stand, true);
    }
}

GamePlayScene* tappingPlayfield() {
    GamePlayScene* scene = startScene(0, core::KNIFE_KITCHEN);
    leaveCutEffects(scene, 3);
    return scene;
}

GamePlayScene* wavePlayfield() {
    GamePlayScene* scene = startScene(1, core::KNIFE_CURVE);
    FruitWaveMode& wave = scene->getFruitWave();
    wave.resetFruitSprites();
    wave.spawnFromLeft(4);
    for (int i = 0; i < 4; ++i) wave.spawnFromRight(1);
    leaveCutEffects(scene, 4);
    // A spinning knife thrown across the screen, above every fruit's start so that it cuts none
    // and the playfield stays whole; its 0.5 s flight ends inside the timed frames.
    touch(vq::TouchPhase::Began, {10, 150});
    touch(vq::TouchPhase::Ended, {470, 190});
    return wave.isKnifeThrown() ? scene : nullptr;
}

std::size_t activeFruits(GamePlayScene* scene) {
    std::size_t n = 0;
    for (const core::FruitContainer& f : scene->getFruits()) n += f.isActive && f.getSprite();
    return n;
}

template <GamePlayScene* (*Build)(), bool kSceneStepOnly>
void runFrames(benchmark::State& state) {
    setUpEngineOnce();
    vq::Director& director = vq::Director::instance();
    GamePlayScene* scene = nullptr;
    int left = 0;
    long allocations = 0;
    std::size_t fruits = 0;
    for (auto _ : state) {
        if (left == 0) {
            state.PauseTiming();
            // Every timed frame must have seen the same playfield: nothing cut, nothing lost.
            if (scene && activeFruits(scene) != fruits) {
                state.SkipWithError("the playfield changed during the timed frames");
                break;
            }
            scene = Build();
            if (!scene) {
                state.SkipWithError("the playfield could not be set up");
                break;
            }
            for (int i = 0; i < kWarmFrames; ++i) director.drawFrame(kFrame);
            fruits = activeFruits(scene);
            left = kTimedFrames;
            state.ResumeTiming();
        }
        const long before = alloc_counter::allocations().load(std::memory_order_relaxed);
        if (kSceneStepOnly) {
            scene->update(kFrame);
        } else {
            director.drawFrame(kFrame);
        }
        allocations += alloc_counter::allocations().load(std::memory_order_relaxed) - before;
        --left;
    }
    state.counters["allocs/frame"] = benchmark::Counter(double(allocations) / double(state.iterations()));
    state.counters["fruits"] = benchmark::Counter(double(fruits));
    state.counters["splashes"] = benchmark::Counter(double(scene ? scene->getSplashSprites().size() : 0));
    director.reset();
}

void BM_TappingGame_Frame(benchmark::State& state) { runFrames<tappingPlayfield, false>(state); }
void BM_FruitWave_FullPlayfield_Frame(benchmark::State& state) { runFrames<wavePlayfield, false>(state); }
void BM_FruitWave_FullPlayfield_SceneStep(benchmark::State& state) { runFrames<wavePlayfield, true>(state); }

BENCHMARK(BM_TappingGame_Frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FruitWave_FullPlayfield_Frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FruitWave_FullPlayfield_SceneStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
