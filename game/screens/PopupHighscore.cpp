/*
 * Shows two stored scores once, on entry, and offers two ways on. The labels must be found before
 * updateHud() writes to them, and the values are not refreshed afterwards. Continue fades to a
 * newly made main menu, while share leaves the popup open and hands the number to the host.
 */
#include "screens/PopupHighscore.h"

#include "core/GUIIDs.h"
#include "core/Utils.h"
#include "screens/MainMenu.h"
#include "services/HostBridge.h"
#include "screens/PopupPanel.h"
#include "services/LocalDataSaveManager.h"
#include "vq/label.h"

void PopupHighscore::onEnter() {
    vq::Node::onEnter();
    initBtnCallbackMapping();
    initMemberVars();
    updateHud();
}

void PopupHighscore::initMemberVars() {
    mainNode = findChild(this, Marvok::GUIIDs::MAIN_NODE);
    prevValueText = findChild<vq::Label>(mainNode, Marvok::GUIIDs::TXT_PREV_HIGHSCORE_VALUE);
    currValueText = findChild<vq::Label>(mainNode, Marvok::GUIIDs::TXT_CURR_HIGHSCORE_VAL);
    playEnterAnimation();
}

void PopupHighscore::playEnterAnimation() {
    // With no panel the callback runs at once, inside onEnter() and before updateHud(), so it must
    // not count on the labels being filled.
    screens::scalePanelIn(mainNode, [this] { cbOnEnterAnimCompleted(); });
}

void PopupHighscore::updateHud() {
    LocalDataSaveManager* data = LocalDataSaveManager::getInstance();
    // Each label is checked by itself: if the layout lacks one, the other still gets its value.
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
    // Read from the store again at the press, not taken from the label's text.
    shareHighscore(LocalDataSaveManager::getInstance()->getHighscore());
}
