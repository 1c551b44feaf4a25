// The entry scene, main menu and knife selector on the headless platform with the built
// resource folder: either through the real application start-up or with a menu run directly
// (after what the entry scene prepares). Records scene changes, fades, host calls and sounds.
// Frames are 1/60 s.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../core/game_fixture.h"
#include "app/AppEntry.h"
#include "core/Config.h"
#include "fake_host_jvm.h"
#include "gameplay/VfxContainer.h"
#include "screens/KnifeSelector.h"
#include "screens/MainMenu.h"
#include "services/HostBridge.h"
#include "services/LocalDataSaveManager.h"
#include "services/SoundManager.h"
#include "services/playgames/GameServices.h"
#include "vq/button.h"
#include "vq/director.h"
#include "vq/files.h"
#include "vq/random.h"
#include "vq/scene.h"

namespace screentest {

class MenuFixture : public gametest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        vq::Director::instance().setAnimationInterval(1.0 / 60);
        vq::randomSeed(11);
        Marvok::Config::gameType = 0;
        vq::Director::instance().setTransitionHook([this](vq::Scene*, float seconds) {
            fades.push_back(seconds);
            journal.push_back("fade " + std::to_string(seconds));
        });
        vq::Director::instance().setSceneHook([this](vq::Scene* scene) {
            scenes.push_back(rootClass(scene));
            journal.push_back("scene " + rootClass(scene));
        });
        hostbridge::setHostCallHook([this](const char* method, const std::vector<std::string>&) {
            hostCalls.push_back(method);
            journal.push_back(std::string("host ") + method);
        });
        host = std::make_unique<FakeHostJvm>(std::set<std::string>{VQ_HOST_CLASS_ACTIVITY});
    }

    void TearDown() override {
        // The plug-in's thread may still be telling the host about the sign-in.
        playgames::GameServices::reset();
        host.reset();
        hostbridge::setHostCallHook({});
        vq::Director::instance().setTransitionHook({});
        vq::Director::instance().setSceneHook({});
        Marvok::Config::gameType = 0;
        GameFixture::TearDown();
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

    // Opens the selector through the tapping-game button; returns it.
    KnifeSelector* openSelector(MainMenu* menu, const std::string& playButton = "btnPlayTap") {
        if (!menu) return nullptr;
        click(menu, playButton);
        auto* selector = selectorOf(menu);
        EXPECT_NE(selector, nullptr);
        // What follows is measured from here.
        plays.clear();
        fades.clear();
        scenes.clear();
        return selector;
    }

    static std::string rootClass(vq::Scene* scene) {
        if (!scene || scene->children().empty()) return "";
        return scene->children()[0]->customClassName();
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

    // A tap on the centre of the direct child `name` of `screen`, found by name and typed as a
    // button, the way a player's finger reaches it.
    void click(vq::Node* screen, const std::string& name) {
        ASSERT_NE(screen, nullptr);
        vq::Node* node = screen->childByName(name);
        ASSERT_NE(dynamic_cast<vq::Button*>(node), nullptr) << name << " is not a button";
        const vq::Rect box = node->boundingBox();
        const vq::Vec2 at = node->parent()->convertToWorldSpace(
            {box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2});
        platform->touch(vq::TouchPhase::Began, at);
        platform->touch(vq::TouchPhase::Ended, at);
    }

    void step(int frames = 1) { platform->stepFrames(frames); }

    int clicks() const {
        int n = 0;
        for (const auto& p : plays) n += p == Marvok::Config::AUDIO_BTN_CLICKED;
        return n;
    }
    int hostCallsOf(const std::string& method) const {
        int n = 0;
        for (const auto& m : hostCalls) n += m == method;
        return n;
    }

    LocalDataSaveManager& data() { return *LocalDataSaveManager::getInstance(); }

    std::unique_ptr<FakeHostJvm> host;
    std::vector<float> fades;          // every scene change asked for, with its fade seconds
    std::vector<std::string> scenes;   // root class of every scene that became the running one
    std::vector<std::string> hostCalls;
    std::vector<std::string> journal;  // all three above, in the order they happened
};

}  // namespace screentest
