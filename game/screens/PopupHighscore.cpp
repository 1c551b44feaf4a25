#include "screens/PopupHighscore.h"

#include "core/GUIIDs.h"
#include "core/Utils.h"
#include "screens/MainMenu.h"
#include "services/HostBridge.h"
#include "services/LocalDataSaveManager.h"
#include "vq/action.h"
#include "vq/label.h"
#include "vq/log.h"

namespace {
constexpr float kPanelAnimSeconds = 0.2f;
}  // namespace

void PopupHighscore::onEnter() {
    vq::Node::onEnter();
    initBtnCallbackMapping();
    initMemberVars();
    updateHud();
}

void PopupHighscore::onExit() { vq::Node::onExit(); }

void PopupHighscore::initMemberVars() {
    mainNode = childByName(Marvok::GUIIDs::MAIN_NODE);
    if (!mainNode) {
        vq::log("screen: PopupHighscore.csb: no '%s'", Marvok::GUIIDs::MAIN_NODE.c_str());
        return;
    }
    prevValueText =
        dynamic_cast<vq::Label*>(mainNode->childByName(Marvok::GUIIDs::TXT_PREV_HIGHSCORE_VALUE));
    currValueText =
        dynamic_cast<vq::Label*>(mainNode->childByName(Marvok::GUIIDs::TXT_CURR_HIGHSCORE_VAL));
    if (!prevValueText || !currValueText) {
        vq::log("screen: PopupHighscore.csb: no label '%s' or '%s'",
                Marvok::GUIIDs::TXT_PREV_HIGHSCORE_VALUE.c_str(),
                Marvok::GUIIDs::TXT_CURR_HIGHSCORE_VAL.c_str());
    }
    playEnterAnimation();
}

void PopupHighscore::playEnterAnimation() {
    mainNode->setScale(0.0f);
    mainNode->runAction(vq::Sequence::create(
        {vq::ScaleTo::create(kPanelAnimSeconds, 1.0f),
         vq::CallFunc::create([this] { cbOnEnterAnimCompleted(); })}));
}

void PopupHighscore::updateHud() {
    LocalDataSaveManager* data = LocalDataSaveManager::getInstance();
    if (prevValueText) prevValueText->setText(core::Utils::to_string(data->getPrevHighscore()));
    if (currValueText) currValueText->setText(core::Utils::to_string(data->getHighscore()));
}

void PopupHighscore::initBtnGUIIIDs() {
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_CONTINUE);
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_SHARE);
}

void PopupHighscore::initBtnCallbacks() {
    btnCallbacks.push_back(&PopupHighscore::cbOnContinueBtnClicked);
    btnCallbacks.push_back(&PopupHighscore::cbOnSharBtnClicked);
}

void PopupHighscore::cbOnContinueBtnClicked() {
    core::Utils::transitionFade(MainMenu::createScene());
}

void PopupHighscore::cbOnSharBtnClicked() {
    shareHighscore(LocalDataSaveManager::getInstance()->getHighscore());
}
