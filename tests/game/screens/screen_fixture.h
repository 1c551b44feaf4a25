// What every screen test records, and how it presses a button, on top of the fixture that sets
// up the engine: gametest::GameFixture for the menu screens (menu_fixture.h), the gameplay
// fixture for the popups on a real game (popup_fixture.h). Records every scene change asked for
// (with its fade seconds), every scene that became the running one and every host call that
// reached the stand-in host, each also in one journal in the order it happened. Everything is
// recorded on the main thread: a host call made on another thread is recorded at the next frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Config.h"
#include "fake_host_jvm.h"
#include "services/HostBridge.h"
#include "vq/button.h"
#include "vq/director.h"
#include "vq/scene.h"

namespace screentest {

template <class Base>
class ScreenFixture : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        watchScenes();
        mainThread = std::this_thread::get_id();
        hostbridge::setHostCallHook(
            [this](const char* method, const std::vector<std::string>& args) {
                // The game-services listener calls the host on the plug-in's thread: such a call
                // is recorded on the main thread, at the next frame, where the tests read the
                // records.
                if (std::this_thread::get_id() != mainThread) {
                    std::string name = method;
                    vq::Director::instance().runOnMainThread(
                        [this, name, args] { recordHostCall(name, args); });
                    return;
                }
                recordHostCall(method, args);
            });
        host = std::make_unique<FakeHostJvm>(std::set<std::string>{VQ_HOST_CLASS_ACTIVITY});
    }

    void TearDown() override {
        hostbridge::setHostCallHook({});
        vq::Director::instance().setTransitionHook({});
        vq::Director::instance().setSceneHook({});
        host.reset();
        Base::TearDown();
    }

    void recordHostCall(const std::string& method, const std::vector<std::string>& args) {
        hostCalls.push_back({method, args});
        journal.push_back("host " + method);
    }

    // (Again) after vq::Director::reset, which drops the hooks.
    void watchScenes() {
        vq::Director::instance().setTransitionHook([this](vq::Scene*, float seconds) {
            fades.push_back(seconds);
            journal.push_back("fade " + std::to_string(seconds));
        });
        vq::Director::instance().setSceneHook([this](vq::Scene* running) {
            scenes.push_back(rootClass(running));
            journal.push_back("scene " + rootClass(running));
        });
    }

    // The custom class of a scene's layout root ("" for none).
    static std::string rootClass(vq::Scene* scene) {
        if (!scene || scene->children().empty()) return "";
        return scene->children()[0]->customClassName();
    }

    // The node at `path` ("mainNode/btnSound/sprSound", or just "btnSound") below `root`, or null.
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
        this->platform->touch(vq::TouchPhase::Began, at);
        this->platform->touch(vq::TouchPhase::Ended, at);
    }

    // A finger on the centre of the button at `path` below `root`, the way a player reaches it.
    void tap(vq::Node* root, const std::string& path) {
        ASSERT_NE(root, nullptr) << path;
        vq::Node* node = find(root, path);
        ASSERT_NE(dynamic_cast<vq::Button*>(node), nullptr) << path << " is not a button";
        tapAt(centreOf(node));
    }

    int clicks() const {
        int n = 0;
        for (const auto& p : this->plays) n += p == Marvok::Config::AUDIO_BTN_CLICKED;
        return n;
    }

    // The arguments of every call of `method` that reached the host, in order.
    std::vector<std::vector<std::string>> hostCallsOf(const std::string& method) const {
        std::vector<std::vector<std::string>> found;
        for (const auto& call : hostCalls)
            if (call.first == method) found.push_back(call.second);
        return found;
    }
    int countHostCalls(const std::string& method) const {
        return static_cast<int>(hostCallsOf(method).size());
    }

    std::thread::id mainThread;
    std::unique_ptr<FakeHostJvm> host;
    std::vector<float> fades;          // every scene change asked for, with its fade seconds
    std::vector<std::string> scenes;   // root class of every scene that became the running one
    std::vector<std::pair<std::string, std::vector<std::string>>> hostCalls;
    std::vector<std::string> journal;  // all three above, in the order they happened
};

}  // namespace screentest
