/*
 * Runs the game over popup as a timed offer. The countdown starts only when the panel's scale-in
 * has ended, and its last tick stops the timer and swaps the loading node for the rematch and quit
 * buttons. A button then either replaces the scene or leaves the next step to the gameplay scene,
 * through an event or the video's answer.
 */
#include "screens/GameOver.h"

#include "core/Events.h"
#include "core/EventUtils.h"
#include "core/GUIIDs.h"
#include "core/Utils.h"
#include "gameplay/GamePlayScene.h"
#include "screens/MainMenu.h"
#include "screens/PopupPanel.h"
#include "services/HostBridge.h"
#include "services/LocalDataSaveManager.h"

namespace {
// secondsLeft therefore counts half-second ticks, not seconds: its values 7 down to 0 take eight
// ticks, about four seconds.
constexpr float kTickSeconds = 0.5f;
// Keep this one above the starting value of secondsLeft (8 and 7); with more sprites, the highest
// ones would never be hidden.
constexpr int kLoadingSprites = 8;
const char* const kLoadingStem = "sprLoading";
const char* const kCountdownKey = "GameOver::updateSeconds";
}  // namespace

void GameOver::onEnter() {
    vq::Node::onEnter();
    initBtnCallbackMapping();
    initMemberVars();
}

void GameOver::initMemberVars() {
    mainNode = findChild(this, Marvok::GUIIDs::MAIN_NODE);
    loadingNode = findChild(mainNode, Marvok::GUIIDs::NODE_LOADING);
    loadingSprites.clear();
    for (int i = 0; i < kLoadingSprites; ++i) {
        // A null result is stored too, so that index 3 is still "sprLoading3" when another sprite
        // is absent.
        loadingSprites.push_back(findChild(loadingNode, kLoadingStem + core::Utils::to_string(i)));
    }
    rematchBtn = findChild(mainNode, Marvok::GUIIDs::BTN_REMATCH);
    quitBtn = findChild(mainNode, Marvok::GUIIDs::BTN_QUIT);
    if (rematchBtn) rematchBtn->setVisible(false);
    if (quitBtn) quitBtn->setVisible(false);
    playEnterAnimation();
}

void GameOver::playEnterAnimation() {
    screens::scalePanelIn(mainNode, [this] { cbOnEnterAnimCompleted(); });
}

void GameOver::cbOnEnterAnimCompleted() { scheduleAdChance(); }

void GameOver::scheduleAdChance() {
    schedule([this](float dt) { updateSeconds(dt); }, kCountdownKey, kTickSeconds,
             vq::Node::kRepeatForever, 0.0f);
}

void GameOver::updateSeconds(float /*dt*/) {
    if (secondsLeft < 0) return;  // the countdown is over; a late tick has nothing to hide
    if (secondsLeft < static_cast<int>(loadingSprites.size()) && loadingSprites[secondsLeft]) {
        loadingSprites[secondsLeft]->setVisible(false);
    }
    --secondsLeft;
    // The tick that hides sprite 0 takes the counter from 0 to -1 and ends the countdown at once,
    // with no extra tick in between.
    if (secondsLeft < 0) {
        unschedule(kCountdownKey);
        if (loadingNode) loadingNode->setVisible(false);
        if (rematchBtn) rematchBtn->setVisible(true);
        if (quitBtn) quitBtn->setVisible(true);
    }
}

// Same order as the handlers in initBtnCallbacks; change both lists together.
void GameOver::initBtnGUIIIDs() {
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_REMATCH);
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_QUIT);
    btnGUIIDs.push_back(Marvok::GUIIDs::BTN_AD_CONTINUE);
}

void GameOver::initBtnCallbacks() {
    btnCallbacks.push_back(&GameOver::cbOnBtnRematchClicked);
    btnCallbacks.push_back(&GameOver::cbOnBtnQuitClicked);
    btnCallbacks.push_back(&GameOver::cbOnBtnAdContinueClicked);
}

void GameOver::cbOnBtnRematchClicked() {
    waitingForVideo = false;
    // Cleared before the new gameplay scene is created, so that the fresh game does not find the
    // old flag set.
    LocalDataSaveManager::getInstance()->setGameOver(false);
    // Same game type: Marvok::Config::gameType is left as the menu set it.
    core::Utils::transitionFade(GamePlayScene::createScene());
}

void GameOver::cbOnBtnQuitClicked() {
    waitingForVideo = false;
    if (LocalDataSaveManager::getInstance()->isHighscore()) {
        // The gameplay scene opens the highscore popup above this one.
        highscoreRequested = true;
        // The guard flag is already set here, so this popup's buttons are dead before any handler
        // can open the highscore popup.
        core::EventUtils::dispatchEvent(Events::ON_SHOW_HIGHSCORE);
    } else {
        core::Utils::transitionFade(MainMenu::createScene());
    }
}

void GameOver::cbOnBtnAdContinueClicked() {
    // The answer comes back as ON_REWAREDED_AD_FINISHED to the gameplay scene; the countdown
    // goes on meanwhile.
    waitingForVideo = true;
    // Requested after the flag is set, so that even an answer arriving during this call counts as
    // awaited.
    showRewardedVideo();
}
