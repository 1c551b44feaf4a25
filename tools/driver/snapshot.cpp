/*
 * Turns the running game into JSON and finds things on its stage for whoever drives it. Nothing is
 * cached: each call starts from the director's running scene or from the node it is given, and the
 * code here changes nothing in the game. The snapshot gathers its values from the director, the
 * settings store, the save manager and the game's configuration, while the tree dump needs only
 * the nodes themselves. Node pointers that go in or come out stay owned by the scene, so a caller
 * should look a button up again after stepping the game rather than keep it.
 */
#include "driver/snapshot.h"

#include <vector>

#include "core/Config.h"
#include "services/HostBridge.h"
#include "services/LocalDataSaveManager.h"
#include "vq/button.h"
#include "vq/director.h"
#include "vq/label.h"
#include "vq/node.h"
#include "vq/render.h"
#include "vq/scene.h"
#include "vq/sprite.h"
#include "vq/store.h"

namespace driver {
namespace {

Json pair(double a, double b) { return Json::array({number(a), number(b)}); }

}  // namespace

std::string rootClassOf(const vq::Scene* scene) {
    if (!scene) return "";
    // Only direct children are looked at, in the order the scene holds them; a custom class nested
    // deeper does not count here, though it does appear in the snapshot's "screens".
    for (const vq::Node* child : scene->children())
        if (!child->customClassName().empty()) return child->customClassName();
    return "";
}

std::string runningSceneClass() { return rootClassOf(vq::Director::instance().runningScene()); }

Json stateSnapshot() {
    vq::Director& director = vq::Director::instance();
    LocalDataSaveManager* data = LocalDataSaveManager::getInstance();

    Json screens = Json::array();
    if (vq::Scene* scene = director.runningScene()) {
        // On stage, shown or not.
        vq::visitInDrawingOrder(
            scene,
            [&](const vq::Node* n, const vq::Affine&, float) {
                // One entry is added per node, at whatever depth, so a class that is on stage
                // twice is listed twice. The last entry is the one drawn last.
                if (!n->customClassName().empty()) screens.push_back(n->customClassName());
            },
            vq::Hidden::Visit);
    }
    // The store's keys are unique and sorted: the object is built in one pass. Inserting them one
    // by one would search the ordered object for each key, quadratic in the number of keys.
    std::vector<std::pair<std::string, Json>> values;
    for (const vq::SettingsStore::Entry& e : vq::SettingsStore::instance().entries()) {
        // A Bool entry becomes true or false instead of a number: a value of 1 prints as true for
        // a Bool, but as 1 for another type.
        if (e.type == vq::SettingsStore::Type::Bool) values.emplace_back(e.key, e.value != 0);
        else values.emplace_back(e.key, e.value);
    }
    Json stored = Json::object_t(values.begin(), values.end());

    Json s = Json::object();
    const std::string scene = runningSceneClass();
    // An empty class name means no layout root was found, and readers get null for it rather than
    // an empty string.
    s["scene"] = scene.empty() ? Json(nullptr) : Json(scene);
    s["screens"] = std::move(screens);
    s["gameType"] = Marvok::Config::gameType;
    s["pausePopupEnabled"] = Marvok::Config::isPausePopupEneabled;
    s["score"] = data->getCurrentGameScore();
    s["knifeMisses"] = data->getKnifeMissCount();
    s["fruitMisses"] = data->getFruitMisCount();
    s["gameOver"] = data->isGameOver();
    s["highscoreBroken"] = data->isHighscore();
    s["prevHighscore"] = data->getPrevHighscore();
    s["localSoundOn"] = data->isLocalSoundOn();
    s["stored"] = std::move(stored);
    // The host's notice may arrive on any thread; the bridge writes it atomically.
    s["adsAvailable"] = __atomic_load_n(&isAdsAvailable, __ATOMIC_RELAXED);
    s["frame"] = director.totalFrames();
    s["time"] = number(director.time());
    return s;
}

// Calls itself for each child, so the JSON nests as the nodes do. The node must not be null.
Json treeOf(const vq::Node* node) {
    Json t = Json::object();
    t["name"] = node->name();
    // A custom class name hides the engine's own, so a sprite with a custom class is recognised by
    // its "picture" field, not by "class".
    t["class"] = node->customClassName().empty() ? std::string(node->className())
                                                  : node->customClassName();
    t["x"] = number(node->position().x);
    t["y"] = number(node->position().y);
    t["z"] = node->zOrder();
    const vq::Rect box = node->boundingBox();
    t["box"] = Json::array({number(box.origin.x), number(box.origin.y), number(box.size.width),
                            number(box.size.height)});
    const vq::Vec2 world = node->worldPosition();
    t["world"] = pair(world.x, world.y);
    t["visible"] = node->isVisible();
    t["opacity"] = node->opacity();
    t["scale"] = pair(node->scaleX(), node->scaleY());
    t["rotation"] = number(node->rotation());
    t["actions"] = node->numberOfRunningActions();
    // "picture" and "text" exist only for sprites and labels; readers must treat both as optional.
    // "children" is there even for a leaf, as an empty array.
    if (auto* sprite = dynamic_cast<const vq::Sprite*>(node)) t["picture"] = sprite->picture();
    if (auto* label = dynamic_cast<const vq::Label*>(node)) t["text"] = label->text();
    Json children = Json::array();
    for (const vq::Node* child : node->children()) children.push_back(treeOf(child));
    t["children"] = std::move(children);
    return t;
}

vq::Button* findVisibleButton(const std::string& name) {
    vq::Button* found = nullptr;
    // The walk reaches only what is visible with all its ancestors; the last found is on top.
    vq::visitInDrawingOrder(vq::Director::instance().runningScene(),
                            [&](vq::Node* n, const vq::Affine&, float) {
                                if (n->name() != name) return;
                                auto* button = dynamic_cast<vq::Button*>(n);
                                // A later node of the same name replaces the earlier find only if
                                // it is a running button, so a label or a stopped button drawn on
                                // top does not hide a usable one.
                                if (button && button->isRunning()) found = button;
                            });
    return found;
}

vq::Vec2 centreOf(const vq::Node* node) {
    const vq::Size size = node->contentSize();
    // The middle is taken in the node's own space and then converted: a size of 100 by 40 gives
    // the local point (50, 20).
    return node->convertToWorldSpace({size.width / 2, size.height / 2});
}

}  // namespace driver
