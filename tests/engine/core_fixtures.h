// Shared helpers of the scene-graph core tests: a fixture that starts every test from a fresh
// director, a running stage, nodes that report their destruction and a call recorder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vq/director.h"
#include "vq/node.h"
#include "vq/scene.h"

namespace vq::test {

constexpr float kFrame = 1.0f / 60;

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override { Director::instance().reset(); }
    void TearDown() override { Director::instance().reset(); }

    // The running scene, made on first use (a plain run: on stage at once).
    Scene* stage() {
        if (!stage_) {
            stage_ = Scene::create();
            Director::instance().runWithScene(stage_);
        }
        return stage_;
    }
    static void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) Director::instance().drawFrame(dt);
    }

    // Where probes write their calls. A member, so that nodes still on stage when TearDown
    // resets the director can still write their "exit".
    std::vector<std::string> log;

private:
    Scene* stage_ = nullptr;
};

// A node that sets *destroyed when it goes, and can record its lifecycle calls.
class Probe : public Node {
public:
    static Probe* make(bool* destroyed = nullptr, std::vector<std::string>* log = nullptr,
                       std::string name = "") {
        Probe* p = makeAutoreleased<Probe>();
        p->destroyed_ = destroyed;
        p->log_ = log;
        p->setName(std::move(name));
        return p;
    }
    ~Probe() override {
        if (destroyed_) *destroyed_ = true;
    }
    void onEnter() override {
        Node::onEnter();
        if (log_) log_->push_back("enter " + name());
    }
    void onExit() override {
        Node::onExit();
        if (log_) log_->push_back("exit " + name());
    }
    // Runs the given function as update(); null: nothing.
    std::function<void(Probe*, float)> onUpdate;
    void update(float dt) override {
        if (onUpdate) onUpdate(this, dt);
    }

private:
    bool* destroyed_ = nullptr;
    std::vector<std::string>* log_ = nullptr;
};

// A scene that reports its destruction.
class ProbeScene : public Scene {
public:
    static ProbeScene* make(bool* destroyed, std::vector<std::string>* log = nullptr,
                            std::string name = "") {
        ProbeScene* s = makeAutoreleased<ProbeScene>();
        s->destroyed_ = destroyed;
        s->log_ = log;
        s->setName(std::move(name));
        return s;
    }
    ~ProbeScene() override {
        if (destroyed_) *destroyed_ = true;
    }
    void onEnter() override {
        Scene::onEnter();
        if (log_) log_->push_back("enter " + name());
    }
    void onExit() override {
        Scene::onExit();
        if (log_) log_->push_back("exit " + name());
    }

private:
    bool* destroyed_ = nullptr;
    std::vector<std::string>* log_ = nullptr;
};

}  // namespace vq::test
