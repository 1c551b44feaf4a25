#include "screens/PopupQuitGame.h"

#include "core/EventUtils.h"
#include "core/Events.h"
#include "core/GUIIDs.h"
#include "core/Utils.h"
#include "screens/MainMenu.h"
#include "vq/action.h"
#include "vq/log.h"

namespace {
constexpr float kPanelAnimSeconds = 0.2f;
}  // namespace

void PopupQuitGame::onEnter() {
    vq::Node::onEnter();
    initBtnCallbackMapping();
    initMemberVars();
}

void PopupQuitGame::onExit() { vq::Node::onExit(); }

void PopupQuitGame::initMemberVars() {
    mainNode = childByName(Marvok::GUIIDs::MAIN_NODE);
    if (!mainNode) {
        vq::log("screen: PopupQuitGame.csb: no '%s'", Marvok::GUIIDs::MAIN_NODE.c_str());
        return;
    }
    mainNode->setScale(0.0f);
    mainNode->runAction(vq::ScaleTo::create(kPanelAnimSeconds, 1.0f));
}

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
    if (!mainNode) return;
    mainNode->runAction(vq::Sequence::create(
        {vq::ScaleTo::create(kPanelAnimSeconds, 0.0f),
         vq::CallFunc::create([this] { cbOnExitAnimationCompleted(); })}));
}

void PopupQuitGame::cbOnExitAnimationCompleted() {
    core::EventUtils::dispatchEvent(Events::ON_POPUP_QUIT_NO_CLICKED);
}
