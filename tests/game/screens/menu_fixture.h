// The entry scene, main menu and knife selector on the headless platform with the built
// resource folder: either through the real application start-up or with a menu run directly
// (after what the entry scene prepares). Frames are 1/60 s; what is recorded is in
// screen_fixture.h.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../core/game_fixture.h"
#include "app/AppEntry.h"
#include "core/Config.h"
#include "gameplay/VfxContainer.h"
#include "screen_fixture.h"
#include "screens/KnifeSelector.h"
#include "screens/MainMenu.h"
#include "services/LocalDataSaveManager.h"
#include "services/SoundManager.h"
#include "services/playgames/GameServices.h"
#include "vq/director.h"
#include "vq/files.h"
#include "vq/random.h"
#include "vq/scene.h"

namespace screentest {

class MenuFixture : public ScreenFixture<gametest::GameFixture> {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        vq::Director::instance().setAnimationInterval(1.0 / 60);
        vq::randomSeed(11);
        Marvok::Config::gameType = 0;
    }

    void TearDown() override {
        // The plug-in's thread may still be telling the host about the sign-in.
        playgames::GameServices::reset();
        Marvok::Config::gameType = 0;
        ScreenFixture::TearDown();
    }

    // The real start-up: the application object with the built package under "res".
    void launch() {
        vq::FileUtils::instance().setDefaultResourceRoot(VQ_TEST_BIN_DIR);
        ASSERT_TRUE(platform->launch(velquarApplication()));
    }

    // A menu run directly, after the services the entry scene prepares at launch.
    MainMenu* runMenu() {
        vq::FileUtils::instance().addSearchPath(VQ_TEST_RES_DIR);
        LocalDataSaveManager::getInstance()->init();
        VfxContainer::getInstance()->loadParticles();
        SoundManager::getInstance()->loadSounds();
        vq::Director& director = vq::Director::instance();
        if (director.runningScene()) {
            director.replaceScene(MainMenu::createScene());
        } else {
            director.runWithScene(MainMenu::createScene());
        }
        step();
        return runningMenu();
    }

    // Opens the selector through `playButton`; returns it. What follows is measured from here.
    KnifeSelector* openSelector(MainMenu* menu, const std::string& playButton = "btnPlayTap") {
        if (!menu) return nullptr;
        tap(menu, playButton);
        auto* selector = selectorOf(menu);
        EXPECT_NE(selector, nullptr);
        plays.clear();
        fades.clear();
        scenes.clear();
        return selector;
    }

    MainMenu* runningMenu() const {
        vq::Scene* scene = vq::Director::instance().runningScene();
        if (!scene || scene->children().empty()) return nullptr;
        return dynamic_cast<MainMenu*>(scene->children()[0]);
    }

    static KnifeSelector* selectorOf(MainMenu* menu) {
        if (!menu || !menu->knifeSelector() || menu->knifeSelector()->children().empty()) {
            return nullptr;
        }
        return dynamic_cast<KnifeSelector*>(menu->knifeSelector()->children()[0]);
    }

    void step(int frames = 1) { platform->stepFrames(frames); }

    LocalDataSaveManager& data() { return *LocalDataSaveManager::getInstance(); }
};

}  // namespace screentest
