// The game's state in the shape of velquar-sim's `state` snapshot (the same keys, so that a
// session on the desktop and its replay can be compared), and the lookups the script needs.
// Main thread only.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "vq/math.h"

namespace desktop {

// {"scene", "screens", "gameType", "pausePopupEnabled", "score", "knifeMisses", "fruitMisses",
//  "gameOver", "highscoreBroken", "prevHighscore", "localSoundOn", "stored", "adsAvailable",
//  "frame", "time"}
nlohmann::json stateSnapshot();

// The centre of the topmost visible button named `name` in the running scene, in design units.
bool findButtonCentre(const std::string& name, vq::Vec2& centre);

}  // namespace desktop
