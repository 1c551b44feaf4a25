/*
 * Null-checked scene changes passed on to the engine's director, and locale-free number
 * formatting.
 */
#include "core/Utils.h"

#include "vq/director.h"
#include "vq/log.h"
#include "vq/math.h"

namespace core {
namespace Utils {

namespace {
constexpr float kFadeSeconds = 0.8f;
}

void transitionFade(vq::Scene* scene) {
    // A screen's createScene can return null, so a failed build is logged and the running scene
    // stays, instead of a null reaching the director.
    if (!scene) {
        vq::log("scene: fade to a scene that could not be made; staying on the running one");
        return;
    }
    vq::Director::instance().replaceSceneFade(scene, kFadeSeconds, vq::Color3B::black());
}

void transition(vq::Scene* scene) {
    if (!scene) {
        vq::log("scene: change to a scene that could not be made; staying on the running one");
        return;
    }
    vq::Director::instance().replaceScene(scene);
}

std::string to_string(int value) {
    // std::to_string ignores the global locale, so no grouping can creep in.
    return std::to_string(value);
}

}  // namespace Utils
}  // namespace core
