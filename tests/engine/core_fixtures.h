// Shared helpers of the scene-graph core tests: a fixture that starts every test from a fresh
// director, a running stage, nodes that report their destruction and a call recorder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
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

// A node of class Base that sets *destroyed when it goes and records its lifecycle calls
// ("enter <name>", "exit <name>") into *log; either may be null.
template <class Base>
class Probing : public Base {
public:
    ~Probing() override {
        if (destroyed_) *destroyed_ = true;
    }
    void onEnter() override {
        Base::onEnter();
        if (log_) log_->push_back("enter " + this->name());
    }
    void onExit() override {
        Base::onExit();
        if (log_) log_->push_back("exit " + this->name());
    }

protected:
    // The factory of the derived probe T.
    template <class T>
    static T* makeProbe(bool* destroyed, std::vector<std::string>* log, std::string name) {
        T* p = makeAutoreleased<T>();
        p->destroyed_ = destroyed;
        p->log_ = log;
        p->setName(std::move(name));
        return p;
    }

private:
    bool* destroyed_ = nullptr;
    std::vector<std::string>* log_ = nullptr;
};

class Probe : public Probing<Node> {
public:
    static Probe* make(bool* destroyed = nullptr, std::vector<std::string>* log = nullptr,
                       std::string name = "") {
        return makeProbe<Probe>(destroyed, log, std::move(name));
    }
    // Runs the given function as update(); null: nothing.
    std::function<void(Probe*, float)> onUpdate;
    void update(float dt) override {
        if (onUpdate) onUpdate(this, dt);
    }
};

class ProbeScene : public Probing<Scene> {
public:
    static ProbeScene* make(bool* destroyed, std::vector<std::string>* log = nullptr,
                            std::string name = "") {
        return makeProbe<ProbeScene>(destroyed, log, std::move(name));
    }
};

}  // namespace vq::test
