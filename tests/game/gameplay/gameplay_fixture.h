// The real gameplay scene on the headless platform: the built resource folder on the search
// path, a fixed random seed, sounds and particle textures loaded as the entry scene does, and a
// chosen mode and knife. Frames are 1/60 s.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/game_fixture.h"
#include "core/Config.h"
#include "core/Types.h"
#include "gameplay/GamePlayScene.h"
#include "gameplay/VfxContainer.h"
#include "services/HostBridge.h"
#include "services/LocalDataSaveManager.h"
#include "services/SoundManager.h"
#include "vq/director.h"
#include "vq/event.h"
#include "vq/files.h"
#include "vq/random.h"
#include "vq/scene.h"
#include "vq/sprite.h"

namespace gametest {

class GameplayFixture : public GameFixture {
protected:
    static constexpr int kTapping = Marvok::Config::GAME_TYPE_TAPPING;
    static constexpr int kWave = Marvok::Config::GAME_TYPE_FRUIT_WAVE;

    void SetUp() override {
        GameFixture::SetUp();
        vq::FileUtils::instance().addSearchPath(VQ_TEST_RES_DIR);
        vq::Director::instance().setAnimationInterval(1.0 / 60);
        vq::randomSeed(7);
        LocalDataSaveManager::getInstance()->setGameSound(true);
        SoundManager::getInstance()->loadSounds();
        VfxContainer::getInstance()->loadParticles();
        Marvok::Config::isPausePopupEneabled = false;
    }

    void TearDown() override {
        Marvok::Config::gameType = kTapping;
        Marvok::Config::isPausePopupEneabled = false;
        scene = nullptr;
        GameFixture::TearDown();
    }

    // Runs a fresh gameplay scene of `gameType` with `knife` chosen; returns the screen.
    GamePlayScene* start(int gameType, core::KnifeType knife = core::KNIFE_NORMAL) {
        Marvok::Config::gameType = gameType;
        LocalDataSaveManager::getInstance()->saveSelectedKnife(knife);
        vq::Scene* container = GamePlayScene::createScene();
        EXPECT_NE(container, nullptr);
        if (!container) return nullptr;
        vq::Director::instance().runWithScene(container);
        EXPECT_EQ(container->children().size(), 1u);
        if (container->children().empty()) return nullptr;
        scene = dynamic_cast<GamePlayScene*>(container->children()[0]);
        EXPECT_NE(scene, nullptr);
        return scene;
    }

    void step(int frames = 1) { platform->stepFrames(frames); }
    void down(vq::Vec2 at) { platform->touch(vq::TouchPhase::Began, at); }
    void move(vq::Vec2 at) { platform->touch(vq::TouchPhase::Moved, at); }
    void up(vq::Vec2 at) { platform->touch(vq::TouchPhase::Ended, at); }
    void tap(vq::Vec2 at) { down(at); up(at); }

    LocalDataSaveManager& data() { return *LocalDataSaveManager::getInstance(); }

    // A finger on the centre of `button`, the way a player reaches it.
    void tapButton(vq::Node* button) {
        ASSERT_NE(button, nullptr);
        const vq::Rect box = button->boundingBox();
        tap(button->parent()->convertToWorldSpace(
            {box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2}));
    }
    // The node at `path` ("mainNode/btnQuit") in the open game over popup, or null.
    vq::Node* gameOverButton(const std::string& path) const {
        vq::Scene* popup = scene ? scene->getGameOverPopup() : nullptr;
        vq::Node* node = popup && !popup->children().empty() ? popup->children()[0] : nullptr;
        for (std::size_t from = 0; node && from <= path.size();) {
            const std::size_t to = path.find('/', from);
            node = node->childByName(path.substr(from, to - from));
            if (to == std::string::npos) break;
            from = to + 1;
        }
        return node;
    }
    // The game over popup's video button, pressed once its panel has scaled in.
    void askForVideo() {
        step(12);
        tapButton(gameOverButton("mainNode/nodeLoading/btnVideoAd"));
    }
    // The host's answer to the video, through the function its native method calls.
    void rewardedVideoEnds(bool watched) { OnRewaredAdFinished(watched); }

    // The scene's direct children that are sprites of `picture`.
    std::vector<vq::Sprite*> spritesOf(vq::Node* parent, const std::string& picture) const {
        std::vector<vq::Sprite*> found;
        for (vq::Node* child : parent->children()) {
            auto* sprite = dynamic_cast<vq::Sprite*>(child);
            if (sprite && sprite->picture() == picture) found.push_back(sprite);
        }
        return found;
    }

    int playsOf(const std::string& file) const {
        int n = 0;
        for (const auto& p : plays) n += p == file;
        return n;
    }

    // Holds a fruit still at `at`: its slide or flight stops there.
    static void pin(core::FruitContainer& fruit, vq::Vec2 at) {
        fruit.getSprite()->stopAllActions();
        fruit.getSprite()->setPosition(at);
        fruit.getSprite()->setRotation(0);
    }

    GamePlayScene* scene = nullptr;
};

}  // namespace gametest
