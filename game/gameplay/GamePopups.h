// The popups a game opens over itself: pause, game over, highscore and the tutorial overlay.
// They are screens, and screens start games (the main menu, the game over popup's rematch), so
// the gameplay scene knows them only through this table, which the screens fill
// (screens::installInGamePopups(), called by the application at launch). Each maker returns a
// new scene container holding the popup, or null if its layout cannot be loaded.
#pragma once

#include "core/Types.h"

namespace vq {
class Scene;
}

struct GamePopups {
    vq::Scene* (*createPausePopup)() = nullptr;
    vq::Scene* (*createGameOverPopup)() = nullptr;
    vq::Scene* (*createHighscorePopup)() = nullptr;
    vq::Scene* (*createUserExperience)(core::UserExperience kind) = nullptr;
    // Whether the game over popup in `container` waits for a rewarded video's answer (its video
    // button was pressed and the player has not left it since).
    bool (*isWaitingForVideo)(const vq::Scene* container) = nullptr;
    // Starts decoding the pictures of every popup a game may open (LayoutLoader::prefetch) and
    // queues their texts (LayoutLoader::prefetchTexts), so that the frame one opens in neither
    // decodes a picture nor opens a font at a new size. The gameplay scene calls it once the fade
    // into the game is over, and then prepares one queued text a frame.
    void (*prefetch)() = nullptr;
};

// Replaces the table every later gameplay scene uses. A maker left null opens nothing (logged).
void setGamePopups(const GamePopups& popups);
const GamePopups& gamePopups();
