// The in-game popups on the real gameplay scene (headless platform, built resource folder,
// frames of 1/60 s): records fades, scene changes, host calls that reach the stand-in host,
// settings writes and posts of chosen custom events, and taps buttons where a finger would.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../gameplay/gameplay_fixture.h"
#include "fake_host_jvm.h"
#include "services/HostBridge.h"
#include "vq/button.h"
#include "vq/director.h"
#include "vq/event.h"
#include "vq/sprite.h"
#include "vq/store.h"

namespace screentest {

class PopupFixture : public gametest::GameplayFixture {
protected:
    void SetUp() override {
        GameplayFixture::SetUp();
        watchScenes();
        hostbridge::setHostCallHook(
            [this](const char* method, const std::vector<std::string>& args) {
                hostCalls.push_back({method, args});
            });
        vq::SettingsStore::instance().setWriteHook(
            [this](const std::string& key, const std::string&) { writes.push_back(key); });
        host = std::make_unique<FakeHostJvm>(std::set<std::string>{VQ_HOST_CLASS_ACTIVITY});
    }

    void TearDown() override {
        vq::SettingsStore::instance().setWriteHook({});
        hostbridge::setHostCallHook({});
        vq::Director::instance().setTransitionHook({});
        vq::Director::instance().setSceneHook({});
        host.reset();
        GameplayFixture::TearDown();
    }

    // Ends the running game and everything on stage, for the next case of a table.
    void restart() {
        vq::Director::instance().reset();  // also drops the scene hooks
        watchScenes();
        fades.clear();
        scenes.clear();
    }

    // A fresh game of `gameType` (the gameplay fixture's start) with the records cleared of its
    // own arrival.
    GamePlayScene* startGame(int gameType) {
        GamePlayScene* game = start(gameType);
        fades.clear();
        scenes.clear();
        hostCalls.clear();
        writes.clear();
        return game;
    }

    void watchScenes() {
        vq::Director::instance().setTransitionHook(
            [this](vq::Scene*, float seconds) { fades.push_back(seconds); });
        vq::Director::instance().setSceneHook(
            [this](vq::Scene* s) { scenes.push_back(rootClass(s)); });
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

    // The node at `path` ("mainNode/btnSound/sprSound") below `root`, or null.
    static vq::Node* find(vq::Node* root, const std::string& path) {
        vq::Node* node = root;
        std::size_t from = 0;
        while (node && from <= path.size()) {
            const std::size_t to = path.find('/', from);
            node = node->childByName(path.substr(from, to - from));
            if (to == std::string::npos) break;
            from = to + 1;
        }
        return node;
    }

    // Where the centre of `node` is on the screen.
    static vq::Vec2 centreOf(vq::Node* node) {
        const vq::Rect box = node->boundingBox();
        return node->parent()->convertToWorldSpace(
            {box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2});
    }

    void tapAt(vq::Vec2 at) {
        platform->touch(vq::TouchPhase::Began, at);
        platform->touch(vq::TouchPhase::Ended, at);
    }

    // A finger on the centre of the button at `path` below `root`.
    void tap(vq::Node* root, const std::string& path) {
        vq::Node* node = find(root, path);
        ASSERT_NE(dynamic_cast<vq::Button*>(node), nullptr) << path << " is not a button";
        tapAt(centreOf(node));
    }

    static std::string rootClass(vq::Scene* scene) {
        if (!scene || scene->children().empty()) return "";
        return scene->children()[0]->customClassName();
    }

    static std::string pictureOf(vq::Node* node) {
        auto* sprite = dynamic_cast<vq::Sprite*>(node);
        return sprite ? sprite->picture() : "<not a sprite>";
    }

    int clicks() const { return playsOf(Marvok::Config::AUDIO_BTN_CLICKED); }

    std::vector<std::vector<std::string>> hostCallsOf(const std::string& method) const {
        std::vector<std::vector<std::string>> found;
        for (const auto& call : hostCalls)
            if (call.first == method) found.push_back(call.second);
        return found;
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

    std::unique_ptr<FakeHostJvm> host;
    std::vector<float> fades;
    std::vector<std::string> scenes;
    std::vector<std::pair<std::string, std::vector<std::string>>> hostCalls;
    std::vector<std::string> writes;
    std::map<std::string, int> posts;
};

}  // namespace screentest
