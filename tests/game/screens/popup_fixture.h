// The in-game popups on the real gameplay scene (headless platform, built resource folder,
// frames of 1/60 s). Besides what screen_fixture.h records: settings writes and posts of chosen
// custom events.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "../gameplay/gameplay_fixture.h"
#include "screen_fixture.h"
#include "screens/PopupGamePause.h"
#include "vq/button.h"
#include "vq/director.h"
#include "vq/event.h"
#include "vq/sprite.h"
#include "vq/store.h"

namespace screentest {

class PopupFixture : public ScreenFixture<gametest::GameplayFixture> {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        vq::SettingsStore::instance().setWriteHook(
            [this](const std::string& key, const std::string&) { writes.push_back(key); });
    }

    void TearDown() override {
        vq::SettingsStore::instance().setWriteHook({});
        ScreenFixture::TearDown();
    }

    // Ends the running game and everything on stage, for the next case of a table.
    void restart() {
        vq::Director::instance().reset();  // also drops the scene hooks
        watchScenes();
        fades.clear();
        scenes.clear();
    }

    // A settings file of its own for case `n` of a table, bound as the entry scene binds it.
    void freshStore(int n) {
        vq::SettingsStore::instance().open(dir + "/case" + std::to_string(n) + ".vqs");
        data().init();
    }

    // A fresh game of `gameType` (the gameplay fixture's start) with the records cleared of its
    // own arrival.
    GamePlayScene* startGame(int gameType) {
        GamePlayScene* game = start(gameType);
        fades.clear();
        scenes.clear();
        hostCalls.clear();
        vq::SettingsStore::instance().flush();  // the start's own writes are reported now, not later
        writes.clear();
        return game;
    }

    // A tapping game with the pause popup opened through its button and scaled in, the sounds so
    // far forgotten.
    PopupGamePause* openPause() {
        startGame(kTapping);
        tap(scene, "btnPause");
        auto* pause = screenIn<PopupGamePause>(scene->getPausePopup());
        EXPECT_NE(pause, nullptr);
        step(12);
        plays.clear();
        return pause;
    }

    // Counts every post of `name` from now on (a listener outside the scene graph).
    void countPosts(const std::string& name) {
        posts[name] = 0;
        vq::Director::instance().eventDispatcher().addListenerWithFixedPriority(
            vq::EventListenerCustom::create(name, [this, name](vq::EventCustom*) { ++posts[name]; }),
            1);
    }

    // The screen at the root of a popup container.
    template <class T>
    static T* screenIn(vq::Node* container) {
        if (!container || container->children().empty()) return nullptr;
        return dynamic_cast<T*>(container->children()[0]);
    }

    static std::string pictureOf(vq::Node* node) {
        auto* sprite = dynamic_cast<vq::Sprite*>(node);
        return sprite ? sprite->picture() : "<not a sprite>";
    }

    // Every button in the tree below `root`, by name.
    static void collectButtons(vq::Node* root, std::vector<std::string>& names) {
        for (vq::Node* child : root->children()) {
            if (dynamic_cast<vq::Button*>(child)) names.push_back(child->name());
            collectButtons(child, names);
        }
    }

    // What every popup layout shares: a full-screen dim that is a plain picture (touches pass
    // it), then the panel "mainNode" of `panel`, and exactly the buttons of the screen's table.
    void expectPopupLayout(vq::Node* screen, const std::string& panel,
                           std::set<std::string> buttons) {
        ASSERT_NE(screen, nullptr);
        ASSERT_FALSE(screen->children().empty());
        vq::Node* dim = screen->children()[0];
        EXPECT_EQ(pictureOf(dim), "dim.png");
        EXPECT_EQ(dynamic_cast<vq::Button*>(dim), nullptr);
        EXPECT_EQ(dim->boundingBox().size.width, 480);
        EXPECT_EQ(dim->boundingBox().size.height, 800);
        EXPECT_EQ(pictureOf(screen->childByName("mainNode")), panel);
        std::vector<std::string> found;
        collectButtons(screen, found);
        EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), buttons);
        EXPECT_EQ(found.size(), buttons.size());
        EXPECT_EQ(countLog("layout:"), 0);
    }

    std::vector<std::string> writes;
    std::map<std::string, int> posts;
};

}  // namespace screentest
