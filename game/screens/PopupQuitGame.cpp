/*
 * Gives the player two ways out that differ in timing. Yes starts the fade to a new main menu at
 * once and leaves the panel as it is. No shrinks the panel first and posts its event from the end
 * of that animation, so the pause popup removes this node only after it has visibly closed.
 */
#include "screens/PopupQuitGame.h"

#include "core/EventUtils.h"
#include "core/Events.h"
#include "core/GUIIDs.h"
#include "core/Utils.h"
#include "screens/MainMenu.h"
#include "screens/PopupPanel.h"

void PopupQuitGame::onEnter() {
    vq::Node::onEnter();
    initBtnCallbackMapping();
    initMemberVars();
}

void PopupQuitGame::initMemberVars() {
    mainNode = findChild(this, Marvok::GUIIDs::MAIN_NODE);
    screens::scalePanelIn(mainNode);
}

// Yes comes first here and in initBtnCallbacks(); the two lists must keep the same order.
void PopupQuitGame::initBtnGUIIIDs() {
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_YES);
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_NO);
}

void PopupQuitGame::initBtnCallbacks() {
    btnCallbacks.push_back(&PopupQuitGame::cbOnYesBtnClicked);
    btnCallbacks.push_back(&PopupQuitGame::cbOnNoBtnClicked);
}

void PopupQuitGame::cbOnYesBtnClicked() {
    // The abandoned game is not counted: no total, no highscore, no leaderboard. Its counters
    // are reset by the next game.
    core::Utils::transitionFade(MainMenu::createScene());
}

void PopupQuitGame::cbOnNoBtnClicked() {
    screens::scalePanelOut(mainNode, [this] { cbOnExitAnimationCompleted(); });
}

// Reached when the scale-out ends, or straight from the button handler when there is no panel.
void PopupQuitGame::cbOnExitAnimationCompleted() {
    core::EventUtils::dispatchEvent(Events::ON_POPUP_QUIT_NO_CLICKED);
}
