/*
 * Turns the live scene tree, the save manager and the settings store into one JSON object, and
 * finds a named button's centre in world coordinates. Both jobs walk the tree through the same
 * visitor, so the screens are listed from back to front and the button search ends on the topmost
 * match. Nothing is cached between calls. Without a running scene the snapshot is still built,
 * with an empty scene name and no screens, while the button search returns false.
 */
#include "state.h"

#include <cmath>
#include <vector>

#include "core/Config.h"
#include "services/HostBridge.h"
#include "services/LocalDataSaveManager.h"
#include "vq/button.h"
#include "vq/director.h"
#include "vq/node.h"
#include "vq/scene.h"
#include "vq/store.h"

namespace desktop {

namespace {

// Visits the tree in drawing order: children with z < 0, the node, the rest.
template <class Fn>
void inDrawingOrder(vq::Node* node, Fn&& fn) {
    // Relies on the children being sorted by z order: the first loop stops at the first z of 0 or
    // more. With z orders -2, -1, 0 and 5 the node itself is visited third.
    const auto& children = node->children();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->zOrder() < 0; ++i) inDrawingOrder(children[i], fn);
    fn(node);
    for (; i < children.size(); ++i) inDrawingOrder(children[i], fn);
}

std::string rootClass(vq::Scene* scene) {
    if (!scene) return "";
    // Looks at direct children only; the first one with a class name wins.
    for (vq::Node* child : scene->children())
        if (!child->customClassName().empty()) return child->customClassName();
    return "";
}

// Keeps three decimals: 1.23456 becomes 1.235.
double rounded(double v) { return std::round(v * 1000) / 1000; }

}  // namespace

nlohmann::json stateSnapshot() {
    vq::Director& director = vq::Director::instance();
    vq::Scene* scene = director.runningScene();
    nlohmann::json screens = nlohmann::json::array();
    if (scene) {
        inDrawingOrder(scene, [&](vq::Node* n) {
            if (!n->customClassName().empty()) screens.push_back(n->customClassName());
        });
    }
    LocalDataSaveManager* data = LocalDataSaveManager::getInstance();
    nlohmann::json stored = nlohmann::json::object();
    for (const auto& e : vq::SettingsStore::instance().entries()) {
        if (e.type == vq::SettingsStore::Type::Bool)
            stored[e.key] = e.value != 0;
        else
            stored[e.key] = e.value;
    }
    return nlohmann::json{
        {"scene", rootClass(scene)},
        {"screens", screens},
        {"gameType", Marvok::Config::gameType},
        {"pausePopupEnabled", Marvok::Config::isPausePopupEneabled},
        {"score", data->getCurrentGameScore()},
        {"knifeMisses", data->getKnifeMissCount()},
        {"fruitMisses", data->getFruitMisCount()},
        {"gameOver", data->isGameOver()},
        {"highscoreBroken", data->isHighscore()},
        {"prevHighscore", data->getPrevHighscore()},
        {"localSoundOn", data->isLocalSoundOn()},
        {"stored", stored},
        {"adsAvailable", __atomic_load_n(&isAdsAvailable, __ATOMIC_RELAXED)},
        {"frame", director.totalFrames()},
        {"time", rounded(director.time())},
    };
}

bool findButtonCentre(const std::string& name, vq::Vec2& centre) {
    vq::Scene* scene = vq::Director::instance().runningScene();
    if (!scene) return false;
    vq::Button* found = nullptr;
    inDrawingOrder(scene, [&](vq::Node* n) {
        if (n->name() != name) return;
        auto* b = dynamic_cast<vq::Button*>(n);
        if (b && b->isVisibleOnStage()) found = b;  // the last in drawing order is on top
    });
    if (!found) return false;
    // The box is in the parent's coordinates, hence the conversion through the parent: origin (10,
    // 20) and size 40 x 60 give (30, 50) before it. On failure `centre` stays untouched.
    const vq::Rect box = found->boundingBox();
    const vq::Vec2 mid{box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2};
    centre = found->parent() ? found->parent()->convertToWorldSpace(mid) : mid;
    return true;
}

}  // namespace desktop
