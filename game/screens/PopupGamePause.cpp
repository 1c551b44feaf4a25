/*
 * Entering the stage subscribes to the quit confirmation's "no", registers the buttons and scales
 * the panel in. Resume reports only from the end of the scale-out, so the gameplay scene hears of
 * it once the panel has shrunk away. Quit lays a child popup on top, and its "no" event comes back
 * here to remove it. Two fields, quitPopup and closing, tie these paths together: either one being
 * set deadens the buttons.
 */
#include "screens/PopupGamePause.h"

#include "core/EventUtils.h"
#include "core/Events.h"
#include "core/GUIIDs.h"
#include "screens/PopupPanel.h"
#include "screens/PopupQuitGame.h"
#include "screens/SoundIcon.h"
#include "vq/sprite.h"

void PopupGamePause::onEnter() {
    vq::Node::onEnter();
    initListeners(this);
    initBtnCallbackMapping();
    initMemberVars();
}

void PopupGamePause::initMemberVars() {
    mainNode = findChild(this, Marvok::GUIIDs::MAIN_NODE);
    screens::scalePanelIn(mainNode);
    // The picture is searched for inside the button and the button inside the panel, so mainNode
    // must be found first.
    soundSprite = findChild<vq::Sprite>(findChild(mainNode, Marvok::GUIIDs::BTN_SOUND),
                                        Marvok::GUIIDs::SPR_SOUND);
    screens::showSoundSetting(soundSprite);
}

void PopupGamePause::initEventStrings() {
    eventStrings.push_back(Events::ON_POPUP_QUIT_NO_CLICKED);
}

void PopupGamePause::initEventHandlers() {
    addEventHandler(this, &PopupGamePause::cbOnPopupQuitNoClicked);
}

// Keep this list in the same order as initBtnCallbacks(): the second id, BTN_SOUND, goes with the
// second callback.
void PopupGamePause::initBtnGUIIIDs() {
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_RESUME);
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_SOUND);
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_QUIT);
}

void PopupGamePause::initBtnCallbacks() {
    btnCallbacks.push_back(&PopupGamePause::cbOnBtnResumeClicked);
    btnCallbacks.push_back(&PopupGamePause::cbOnBtnSoundClicked);
    btnCallbacks.push_back(&PopupGamePause::cbOnBtnQuitClicked);
}

void PopupGamePause::cbOnBtnResumeClicked() {
    // Set before the animation starts, so a second press within its 0.2 s cannot start another
    // scale-out. Nothing here clears it again.
    closing = true;
    screens::scalePanelOut(mainNode, [this] { cbOnExitAnimationCompleted(); });
}

void PopupGamePause::cbOnExitAnimationCompleted() {
    core::EventUtils::dispatchEvent(Events::ON_POPUP_PAUSE_RESUME);
}

void PopupGamePause::cbOnBtnSoundClicked() { screens::toggleSoundSetting(soundSprite); }

void PopupGamePause::cbOnBtnQuitClicked() { showQuitGamePopup(); }

void PopupGamePause::showQuitGamePopup() {
    quitPopup = PopupQuitGame::createScene();
    // If no confirmation could be made, quitPopup stays null and the pause buttons stay live.
    if (quitPopup) addChild(quitPopup);
}

void PopupGamePause::removeQuitGamePopup() {
    if (quitPopup) removeChild(quitPopup, true);
    // Clearing the pointer is what brings the pause buttons back to life.
    quitPopup = nullptr;
}

void PopupGamePause::cbOnPopupQuitNoClicked(vq::EventCustom* event) { removeQuitGamePopup(); }
