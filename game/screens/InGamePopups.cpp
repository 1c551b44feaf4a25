/*
 * Connects the popup table to the concrete screen classes, so that code using the table needs to
 * include none of them. Installing creates no popup; each lambda does its work when it is called.
 */
#include "screens/InGamePopups.h"

#include "gameplay/GamePopups.h"
#include "screens/GameOver.h"
#include "screens/PopupGamePause.h"
#include "screens/PopupHighscore.h"
#include "screens/PopupQuitGame.h"
#include "screens/UserExperience.h"
#include "vq/layout.h"
#include "vq/scene.h"

namespace screens {

void installInGamePopups() {
    GamePopups popups;
    popups.createPausePopup = [] { return PopupGamePause::createScene(); };
    popups.createGameOverPopup = [] { return GameOver::createScene(); };
    popups.createHighscorePopup = [] { return PopupHighscore::createScene(); };
    popups.createUserExperience = [](core::UserExperience kind) { return UserExperience::createScene(kind); };
    // Looks only at the container's first child, so the game over popup must stay child 0 of its
    // scene. A null or empty container, or one holding another screen, answers false.
    popups.isWaitingForVideo = [](const vq::Scene* container) {
        if (!container || container->children().empty()) return false;
        const auto* over = dynamic_cast<const GameOver*>(container->children()[0]);
        return over && over->isWaitingForVideo();
    };
    popups.prefetch = [] {
        vq::LayoutLoader& loader = vq::LayoutLoader::instance();
        // The quit popup is loaded ahead too, though the table has no creator for it. The tutorial
        // is not listed because the main menu prefetches it.
        for (const char* popup : {GameOver::CLASS_NAME, PopupGamePause::CLASS_NAME, PopupQuitGame::CLASS_NAME,
                                  PopupHighscore::CLASS_NAME}) {
            loader.prefetch(std::string(popup) + ".csb");
            loader.prefetchTexts(std::string(popup) + ".csb");
        }
    };
    setGamePopups(popups);
}

}  // namespace screens
