// What the sim reads of the game: the state snapshot, the tree of the running scene and the
// buttons on stage. The bot reads the game through the same functions.
#pragma once

#include <string>

#include "json_out.h"

class GamePlayScene;

namespace vq {
class Button;
class Node;
class Scene;
}  // namespace vq

namespace sim {

// The class name of a scene's layout root (its first child with a custom class), or "".
std::string rootClassOf(const vq::Scene* scene);
// The same for the running scene.
std::string runningSceneClass();
// The gameplay scene's screen while it is the running scene, else null.
GamePlayScene* runningGameplay();

// The state snapshot (docs/sim.md).
Json stateSnapshot();
// `node` and its subtree, children in drawing order.
Json treeOf(const vq::Node* node);

// The topmost (drawn last) button named `name` on stage that is visible with all its ancestors,
// or null.
vq::Button* findVisibleButton(const std::string& name);
// A node's centre in the scene's coordinates (design units).
void centreOf(const vq::Node* node, double& x, double& y);

}  // namespace sim
