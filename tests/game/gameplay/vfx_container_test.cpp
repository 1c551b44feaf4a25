/*
 * Checks what a fruit cut leaves on the stage (two flying halves, a splash and a particle burst),
 * how long each stays, and which picture each fruit kind gets. The first test cuts through a real
 * touch in a running wave; the others build a fruit by hand and call the scene's cut steps
 * directly, so one effect can be watched alone. Effects are found again by picture name or type
 * among the scene's direct children, while the fruits themselves sit in the wave layer. Timings
 * count frames of 1/60 s, so sixty steps make one second.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gameplay_fixture.h"
#include "vq/action.h"
#include "vq/particles.h"
#include "vq/texture.h"

namespace {

using gametest::GameplayFixture;

// The finger goes down here and the fruit is pinned here, so every effect of the cut can be
// compared with one exact position.
constexpr vq::Vec2 kPress{240, 100};

class CutEffectsTest : public GameplayFixture {
protected:
    // The pointers own nothing: a spent burst leaves the scene, so a test that steps on must hold
    // its own RefPtr to one.
    std::vector<vq::ParticleSystem*> emitters() const {
        std::vector<vq::ParticleSystem*> found;
        for (vq::Node* child : scene->children()) {
            if (auto* e = dynamic_cast<vq::ParticleSystem*>(child)) found.push_back(e);
        }
        return found;
    }

    // A fruit of `kind` in the wave layer at `at`, as a mode would have spawned it.
    core::FruitContainer makeFruit(int kind, vq::Vec2 at) {
        // The container is handed back to the caller and not added to the scene's fruit list, so
        // the test itself must call the cut or effect functions on it. The kind is a plain int,
        // which lets a test use values such as 5 or -1.
        core::FruitContainer fruit;
        fruit.isActive = true;
        fruit.fruitType = kind;
        vq::Sprite* sprite = scene->getFruitWave().getFruitSpriteFromIndex(static_cast<core::FRUIT_TYPE>(kind));
        sprite->setPosition(at);
        scene->getWaveLayer()->addChild(sprite, 3);
        fruit.setSprite(sprite);
        return fruit;
    }
};

TEST_F(CutEffectsTest, AFruitOfKindFiveIsCutWithPineapplePiecesSplashAndParticles) {
    // The wait below is bounded at 6000 frames, 100 s of play, so a kind that is never drawn fails
    // the assertion after the loop and does not hang the test.
    ASSERT_NE(start(kWave), nullptr);
    // Let waves pass until one brings a fruit drawn as kind 5.
    for (int i = 0; i < 6000 && scene->getFruits()[0].fruitType != 5; ++i) step();
    core::FruitContainer& fruit = scene->getFruits()[0];
    ASSERT_EQ(fruit.fruitType, 5);
    EXPECT_EQ(fruit.getSprite()->picture(), "pineApple.png");
    // The finger is already down when the fruit is pinned under it, so the single step that
    // follows makes the cut. Pinning also stops the flight; otherwise the fruit would have moved
    // on before the effects took its position.
    down(kPress);
    pin(fruit, kPress);
    step();
    ASSERT_EQ(data().getCurrentGameScore(), 1);

    const auto pieces = spritesOf(scene, "pineApple_Cut.png");
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0]->zOrder(), 1);
    EXPECT_EQ(pieces[1]->zOrder(), 1);
    EXPECT_EQ(pieces[0]->scaleX(), 1);
    EXPECT_EQ(pieces[1]->scaleX(), -1);  // the mirrored half
    EXPECT_EQ(pieces[0]->position(), kPress);
    EXPECT_EQ(pieces[1]->position(), kPress);

    const auto splashes = spritesOf(scene, "PineappleSplash.png");
    ASSERT_EQ(splashes.size(), 1u);
    EXPECT_EQ(splashes[0]->zOrder(), 1);
    EXPECT_EQ(splashes[0]->position(), kPress);
    // Read in the frame of the cut, before the pop has grown the splash from its starting scale.
    EXPECT_EQ(splashes[0]->scale(), 0.6f);
    EXPECT_GE(splashes[0]->rotation(), 0);
    EXPECT_LE(splashes[0]->rotation(), 360);
    // Equal to its own floor: the random turn is a whole number of degrees.
    EXPECT_EQ(splashes[0]->rotation(), std::floor(splashes[0]->rotation()));
    ASSERT_EQ(scene->getSplashSprites().size(), 1u);
    EXPECT_EQ(scene->getSplashSprites()[0], splashes[0]);

    const auto bursts = emitters();
    ASSERT_EQ(bursts.size(), 1u);
    ASSERT_NE(bursts[0]->texture(), nullptr);
    EXPECT_EQ(bursts[0]->texture()->name(), "pineAppleParticle.png");
    // Compares pointers, not names: the burst must share the cached texture and not load a second
    // copy.
    EXPECT_EQ(bursts[0]->texture(), vq::TextureCache::instance().find("pineAppleParticle.png"));
    EXPECT_EQ(bursts[0]->position(), kPress);
    EXPECT_EQ(bursts[0]->zOrder(), 0);
    EXPECT_EQ(bursts[0]->color(), vq::Color3B::white());
    EXPECT_EQ(playsOf("fruitSlice.wav"), 1);

    // The splash pops to full size with a bounce in 0.2 s.
    step(12);
    EXPECT_NEAR(splashes[0]->scale(), 1.0, 1e-4);
    // The emitter stays while its particles live, and leaves the scene once they are spent.
    vq::RefPtr<vq::ParticleSystem> burst = bursts[0];
    // Starts at 12 for the frames already stepped above, so the limit of 600 means ten seconds
    // counted from the cut.
    int frames = 12;
    while (burst->parent() && frames < 600) {
        // A burst that has stopped emitting and has no particles left must already be off the
        // stage when a frame ends. ADD_FAILURE does not leave the test, hence the break.
        if (!burst->isActive() && burst->particleCount() == 0) {
            ADD_FAILURE() << "a spent burst left on stage";
            break;
        }
        step();
        ++frames;
    }
    EXPECT_EQ(burst->parent(), nullptr);
    EXPECT_EQ(burst->particleCount(), 0);
    EXPECT_FALSE(burst->isActive());
    EXPECT_TRUE(emitters().empty());
    EXPECT_LT(frames, 600);
}

// Kinds 5 and -1 lie outside the five named pictures 0 to 4 and fall back to pineapple, the same
// set as kind 0.
TEST_F(CutEffectsTest, EveryKindHasItsOwnPiecesSplashAndParticlePicture) {
    ASSERT_NE(start(kWave), nullptr);
    struct Case { int kind; const char* piece; const char* splash; const char* particle; };
    const Case cases[] = {
        {0, "pineApple_Cut.png", "PineappleSplash.png", "pineAppleParticle.png"},
        {1, "orange_Cut.png", "OrangeSplash.png", "orangeParticle.png"},
        {2, "pomeGranate_Cut.png", "PomegrnateSplash.png", "pomegranateParticle.png"},
        {3, "waterMelon_Cut.png", "WatermelonSplash.png", "watermelonParticle.png"},
        {4, "guava_Cut.png", "GuavaSplash.png", "guavaParticle.png"},
        {5, "pineApple_Cut.png", "PineappleSplash.png", "pineAppleParticle.png"},
        {-1, "pineApple_Cut.png", "PineappleSplash.png", "pineAppleParticle.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        core::FruitContainer fruit = makeFruit(c.kind, {200, 400});
        // Bursts of earlier kinds may still be alive here, so the new one is counted relative to
        // this number.
        const std::size_t before = emitters().size();
        scene->cutFruit(&fruit);
        EXPECT_EQ(spritesOf(scene, c.piece).size(), 2u);
        EXPECT_EQ(spritesOf(scene, c.splash).size(), 1u);
        ASSERT_EQ(emitters().size(), before + 1);
        EXPECT_EQ(emitters().back()->texture()->name(), c.particle);
        EXPECT_EQ(fruit.getSprite()->numberOfRunningActions(), 0u);
        // The cut takes two calls: cutFruit makes the effects and stops the fruit's actions but
        // keeps its sprite, then this one scores the cut and lets the sprite go. Seven cases
        // therefore end at score 7.
        scene->fruitCutOnFruitWaveMode(&fruit);
        EXPECT_EQ(fruit.getSprite(), nullptr);
        // Three of the cases share the pineapple pictures, so pieces or splashes left from one
        // would spoil the counts of the next. The pieces live 60 frames; 61 is past their end.
        step(61);  // pieces gone
        scene->updateSplashSprites(1000);  // a long step fades a splash out at once
        EXPECT_TRUE(scene->getSplashSprites().empty());
    }
    EXPECT_EQ(data().getCurrentGameScore(), 7);
}

TEST_F(CutEffectsTest, PiecesHopToTheBottomEdgeAndVanishAfterOneSecond) {
    ASSERT_NE(start(kWave), nullptr);
    const vq::Vec2 at{320, 450};
    core::FruitContainer fruit = makeFruit(core::ORANGE, at);
    scene->createPieces(fruit);
    auto pieces = spritesOf(scene, "orange_Cut.png");
    ASSERT_EQ(pieces.size(), 2u);
    vq::Sprite* a = pieces[0];
    vq::Sprite* b = pieces[1];
    ASSERT_EQ(b->scaleX(), -1);

    step(59);
    // A straight line to the bottom edge plus a parabola 50 high at half time. At t = 59/60 the
    // hop is about 3.3 and the line is at 450/60 = 7.5, so y is about 10.8; the left piece is at x
    // 320 - 220t, about 103.7, and the right one at about 418.3. Frame 59 is the last at which
    // both can still be measured.
    const double t = 59.0 / 60, hop = 50 * 4 * t * (1 - t);
    EXPECT_NEAR(a->position().x, at.x + (100 - at.x) * t, 0.05);  // toward (100, 0) wherever cut
    EXPECT_NEAR(a->position().y, at.y * (1 - t) + hop, 0.05);
    EXPECT_NEAR(b->position().x, at.x + 100 * t, 0.05);            // 100 right of the fruit
    EXPECT_NEAR(b->position().y, at.y * (1 - t) + hop, 0.05);
    EXPECT_NEAR(a->rotation(), 180 * t, 0.05);   // half a turn clockwise
    EXPECT_NEAR(b->rotation(), -180 * t, 0.05);  // and counter-clockwise
    step();
    EXPECT_TRUE(spritesOf(scene, "orange_Cut.png").empty());
}

TEST_F(CutEffectsTest, ASplashFadesEveryFrameAndIsGoneWithin255Frames) {
    ASSERT_NE(start(kWave), nullptr);
    // No frame is stepped in this test, so the splash fades only through the direct calls below.
    // The values run from steps too small to take off a whole opacity level by themselves to one
    // longer than the whole fade.
    for (float dt : {1.0f / 60, 1.0f / 30, 1e-4f, 1e-7f, 0.5f, 30.0f}) {
        SCOPED_TRACE(dt);
        core::FruitContainer fruit = makeFruit(core::GUAVA, {240, 400});
        scene->createFruitSplash(fruit);
        ASSERT_EQ(scene->getSplashSprites().size(), 1u);
        vq::RefPtr<vq::Sprite> splash = scene->getSplashSprites()[0];
        int frames = 0;
        int last = splash->opacity();
        ASSERT_EQ(last, 255);
        while (!scene->getSplashSprites().empty() && frames < 300) {
            scene->updateSplashSprites(dt);
            ++frames;
            // Opacity is a whole number, so each call with time in it must take at least 1 off.
            // From 255 that bounds the fade at 255 calls, however small the step.
            EXPECT_LT(splash->opacity(), last);
            last = splash->opacity();
        }
        EXPECT_LE(frames, 255);
        EXPECT_TRUE(scene->getSplashSprites().empty());
        EXPECT_EQ(splash->parent(), nullptr);
        if (dt == 1.0f / 60) {
            EXPECT_NEAR(frames, 228, 3);  // about 3.8 s at 60 frames a second
        } else if (dt == 1.0f / 30) {
            // 169 calls of 1/30 s are about 5.6 s against 3.8 s at 1/60: the fade depends on the
            // frame rate and is not proportional to elapsed time.
            EXPECT_NEAR(frames, 169, 3);
        }
        scene->fruitCutOnFruitWaveMode(&fruit);
    }

    core::FruitContainer fruit = makeFruit(core::GUAVA, {240, 400});
    scene->createFruitSplash(fruit);
    // A step of zero time is the exception to the minimum of 1: the splash stays fully opaque.
    for (int i = 0; i < 300; ++i) scene->updateSplashSprites(0);
    ASSERT_EQ(scene->getSplashSprites().size(), 1u);
    EXPECT_EQ(scene->getSplashSprites()[0]->opacity(), 255);
}

TEST_F(CutEffectsTest, TheFrameStepFadesSplashesInOrderAndDropsEachWhenItReachesZero) {
    ASSERT_NE(start(kWave), nullptr);
    core::FruitContainer first = makeFruit(core::ORANGE, {100, 400});
    core::FruitContainer second = makeFruit(core::WATERMELON, {300, 400});
    scene->createFruitSplash(first);
    // Gives the first splash a lead of 60 frames, which is added back when its total life is
    // compared with 228 at the end.
    step(60);
    scene->createFruitSplash(second);
    ASSERT_EQ(scene->getSplashSprites().size(), 2u);
    vq::RefPtr<vq::Sprite> older = scene->getSplashSprites()[0];
    EXPECT_LT(older->opacity(), scene->getSplashSprites()[1]->opacity());
    int frames = 0;
    while (scene->getSplashSprites().size() == 2 && frames < 300) {
        step();
        ++frames;
    }
    EXPECT_EQ(older->parent(), nullptr);
    ASSERT_EQ(scene->getSplashSprites().size(), 1u);
    EXPECT_EQ(scene->getSplashSprites()[0]->picture(), "WatermelonSplash.png");
    EXPECT_NEAR(frames + 60, 228, 3);
}

using VfxContainerTest = GameplayFixture;

TEST_F(VfxContainerTest, ParticleTexturesAreCachedOnceAndLookedUpByKind) {
    VfxContainer* vfx = VfxContainer::getInstance();
    EXPECT_EQ(vfx, VfxContainer::getInstance());
    EXPECT_TRUE(vfx->isParticlesLoaded());
    for (const char* name : {"guavaParticle.png", "orangeParticle.png", "pineAppleParticle.png",
                             "pomegranateParticle.png", "watermelonParticle.png"}) {
        ASSERT_NE(vq::TextureCache::instance().find(name), nullptr) << name;
        EXPECT_FALSE(vq::TextureCache::instance().find(name)->isPlaceholder()) << name;
    }
    // A second load does nothing, even with the cache emptied meanwhile...
    vq::TextureCache::instance().clear();
    // The loaded flag outlives the cache, so this call returns without reading the pictures again.
    vfx->loadParticles();
    EXPECT_EQ(vq::TextureCache::instance().find("guavaParticle.png"), nullptr);
    // ...and a lookup still finds (and caches) the picture.
    vq::Texture* guava = vfx->getTextureFromFruitType(core::GUAVA);
    ASSERT_NE(guava, nullptr);
    EXPECT_EQ(guava->name(), "guavaParticle.png");
    EXPECT_EQ(vfx->getTextureFromFruitType(static_cast<core::FRUIT_TYPE>(5))->name(),
              "pineAppleParticle.png");
    EXPECT_EQ(vfx->getTextureFromFruitType(core::POMEGRANATE)->name(), "pomegranateParticle.png");
}

TEST_F(VfxContainerTest, ABurstWithACallbackRunsItOneSecondLater) {
    vq::Scene* stage = vq::Scene::create();
    vq::Director::instance().runWithScene(stage);
    // Captured by reference in the callback, so it counts every run: none after 59 frames, one at
    // the 60th, and still one 120 frames later.
    int calls = 0;
    // Held here: a spent burst leaves the stage, and nothing else keeps it.
    const vq::RefPtr<vq::ParticleSystem> burst = VfxContainer::getInstance()->playVfxWithCallback(
        stage, {240, 300}, core::POMEGRANATE, vq::CallFunc::create([&calls] { ++calls; }));
    ASSERT_NE(burst.get(), nullptr);
    EXPECT_EQ(burst->parent(), stage);
    EXPECT_EQ(burst->position(), vq::Vec2(240, 300));
    EXPECT_EQ(burst->texture()->name(), "pomegranateParticle.png");
    EXPECT_EQ(countLog("FruitSplash.plist"), 0);  // the package's description reads cleanly
    step(59);
    EXPECT_EQ(calls, 0);
    // Holds when particles are alive or the emitter has stopped; it fails only for an emitter
    // still active with nothing in the air.
    EXPECT_GT(burst->particleCount() + (burst->isActive() ? 0 : 1), 0);
    step();
    EXPECT_EQ(calls, 1);
    step(120);
    EXPECT_EQ(calls, 1);
}

using FruitGeneratorTest = GameplayFixture;

TEST_F(FruitGeneratorTest, FruitPicturesByKindWithPineappleForUnknownKinds) {
    ASSERT_NE(start(kWave), nullptr);
    FruitWaveMode& mode = scene->getFruitWave();
    const std::pair<int, const char*> cases[] = {{0, "pineApple.png"}, {1, "orange.png"},
                                                 {2, "pomeGranate.png"}, {3, "waterMelon.png"},
                                                 {4, "guava.png"},       {5, "pineApple.png"},
                                                 {-1, "pineApple.png"}};
    for (const auto& [kind, picture] : cases) {
        vq::Sprite* sprite = mode.getFruitSpriteFromIndex(static_cast<core::FRUIT_TYPE>(kind));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->picture(), picture) << kind;
        // The sprite comes back without a parent; adding it to a layer is up to the caller, as
        // makeFruit does.
        EXPECT_EQ(sprite->parent(), nullptr);
        EXPECT_FALSE(sprite->texture()->isPlaceholder()) << kind;
    }
    EXPECT_EQ(mode.getKnifeSpriteFromType(core::KNIFE_CURVE)->picture(), "curveKnife.png");
    EXPECT_EQ(mode.getKnifeSpriteFromType(static_cast<core::KnifeType>(-1))->picture(), "normalKnife.png");
}

TEST_F(FruitGeneratorTest, ResetFruitSpritesClearsTheLayerAndTheList) {
    ASSERT_NE(start(kWave), nullptr);
    FruitWaveMode& mode = scene->getFruitWave();
    mode.spawnFromLeft(3);
    ASSERT_EQ(scene->getFruits().size(), 4u);
    std::vector<vq::RefPtr<vq::Sprite>> sprites;
    // Holds a reference to each sprite, so its parent and actions can still be read after the
    // reset drops it.
    for (auto& f : scene->getFruits()) sprites.emplace_back(f.getSprite());
    mode.resetFruitSprites();
    EXPECT_TRUE(scene->getFruits().empty());
    for (auto& s : sprites) {
        EXPECT_EQ(s->parent(), nullptr);
        EXPECT_EQ(s->numberOfRunningActions(), 0u);
    }
    step(130);  // no flight call-back comes back for them
    // A flight that survived the reset would land in these 130 frames and raise this count above
    // one.
    EXPECT_EQ(spritesOf(scene->getWaveLayer(), "knifeX.png").size(), 1u);  // the next wave's own landing
    // The first call clears what the steps above spawned; the second meets an empty list.
    mode.resetFruitSprites();
    mode.resetFruitSprites();  // empty: nothing to do
    EXPECT_TRUE(scene->getFruits().empty());
}

}  // namespace
