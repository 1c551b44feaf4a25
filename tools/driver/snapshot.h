// What the drivers read of the game: the state snapshot, the tree of the running scene and the
// buttons on stage (docs/sim.md). velquar-sim, its bot and the desktop's script mode read the game
// through these functions only. Main thread only.
#pragma once

#include <string>

#include "driver/json_out.h"
#include "vq/math.h"

namespace vq {
class Button;
class Node;
class Scene;
}  // namespace vq

namespace driver {

// The class name of a scene's layout root (its first child with a custom class), or "".
std::string rootClassOf(const vq::Scene* scene);
// The same for the running scene.
std::string runningSceneClass();

// The state snapshot: {"scene", "screens", "gameType", "pausePopupEnabled", "score",
// "knifeMisses", "fruitMisses", "gameOver", "highscoreBroken", "prevHighscore", "localSoundOn",
// "stored", "adsAvailable", "frame", "time"}; "scene" is null while no layout root is on stage.
Json stateSnapshot();
// `node` and its subtree, children in drawing order.
Json treeOf(const vq::Node* node);

// The topmost (drawn last) running button named `name` on stage that is visible with all its
// ancestors, or null.
vq::Button* findVisibleButton(const std::string& name);
// A node's centre in the scene's coordinates (design units): where `click` taps.
vq::Vec2 centreOf(const vq::Node* node);

}  // namespace driver
