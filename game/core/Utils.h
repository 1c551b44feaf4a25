// Scene changes and number formatting. Free functions without state; main thread only.
#pragma once

#include <string>

namespace vq {
class Scene;
}

namespace core {
namespace Utils {

// Every scene change after start-up: a 0.8 s fade through black to `scene`. The change starts
// at the engine's next frame, so the caller's handler runs to its end first; the old scene is
// released by the engine when the fade is over.
void transitionFade(vq::Scene* scene);
// Replaces the running scene at the next frame, with no effect (entry scene to main menu).
void transition(vq::Scene* scene);

// Decimal, no padding or grouping, "-" for negatives: 0 -> "0", -12 -> "-12".
std::string to_string(int value);

}  // namespace Utils
}  // namespace core
