#include "screens/PopupGamePause.h"

#include "core/Config.h"
#include "core/EventUtils.h"
#include "core/Events.h"
#include "core/GUIIDs.h"
#include "screens/PopupQuitGame.h"
#include "services/LocalDataSaveManager.h"
#include "vq/action.h"
#include "vq/log.h"
#include "vq/sprite.h"

namespace {
constexpr float kPanelAnimSeconds = 0.2f;
}  // namespace

void PopupGamePause::onEnter() {
    vq::Node::onEnter();
    initListeners(this);
    initBtnCallbackMapping();
    initMemberVars();
}

void PopupGamePause::onExit() { vq::Node::onExit(); }

void PopupGamePause::initMemberVars() {
    mainNode = childByName(Marvok::GUIIDs::MAIN_NODE);
    if (!mainNode) {
        vq::log("screen: PopupGamePause.csb: no '%s'", Marvok::GUIIDs::MAIN_NODE.c_str());
        return;
    }
    mainNode->setScale(0.0f);
    mainNode->runAction(vq::ScaleTo::create(kPanelAnimSeconds, 1.0f));
    vq::Node* soundBtn = mainNode->childByName(Marvok::GUIIDs::BTN_SOUND);
    soundSprite =
        soundBtn ? dynamic_cast<vq::Sprite*>(soundBtn->childByName(Marvok::GUIIDs::SPR_SOUND))
                 : nullptr;
    if (!soundSprite) {
        vq::log("screen: PopupGamePause.csb: no sprite '%s' under '%s'",
                Marvok::GUIIDs::SPR_SOUND.c_str(), Marvok::GUIIDs::BTN_SOUND.c_str());
    }
    updateSoundSprite();
}

void PopupGamePause::updateSoundSprite() {
    if (!soundSprite) return;
    soundSprite->setPicture(LocalDataSaveManager::getInstance()->isGameSoundOn()
                                ? Marvok::Config::SPR_SOND_ON
                                : Marvok::Config::SPR_SOUND_OFF);
}

void PopupGamePause::initEventStrings() {
    eventStrings.push_back(Events::ON_POPUP_QUIT_NO_CLICKED);
}

void PopupGamePause::initEventHandlers() {
    addEventHandler(this, &PopupGamePause::cbOnPopupQuitNoClicked);
}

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
    if (!mainNode) return;
    mainNode->runAction(vq::Sequence::create(
        {vq::ScaleTo::create(kPanelAnimSeconds, 0.0f),
         vq::CallFunc::create([this] { cbOnExitAnimationCompleted(); })}));
}

void PopupGamePause::cbOnExitAnimationCompleted() {
    core::EventUtils::dispatchEvent(Events::ON_POPUP_PAUSE_RESUME);
}

void PopupGamePause::cbOnBtnSoundClicked() {
    // The click of this press was already played (or not) under the old setting.
    LocalDataSaveManager::getInstance()->toggleGameSound();
    updateSoundSprite();
}

void PopupGamePause::cbOnBtnQuitClicked() { showQuitGamePopup(); }

void PopupGamePause::showQuitGamePopup() {
    quitPopup = PopupQuitGame::createScene();
    if (quitPopup) addChild(quitPopup);
}

void PopupGamePause::removeQuitGamePopup() {
    if (quitPopup) removeChild(quitPopup, true);
    quitPopup = nullptr;
}

void PopupGamePause::cbOnPopupQuitNoClicked(vq::EventCustom* event) { removeQuitGamePopup(); }
