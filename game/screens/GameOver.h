// The game over popup. For eight ticks of 0.5 s it offers a rewarded video to continue
// (the gameplay scene handles the video's answer and removes this popup); the countdown hides
// "sprLoading7" down to "sprLoading0", then hides "nodeLoading" and shows rematch and quit.
#pragma once

#include <vector>

#include "core/Screen.h"

class GameOver : public core::Screen<GameOver> {
public:
    static constexpr const char* CLASS_NAME = "GameOver";

    GameOver() = default;
    ~GameOver() override = default;

    // Button map, then the nodes, hidden choices and the panel's scale-in.
    void onEnter() override;

    void initBtnGUIIIDs() override;
    void initBtnCallbacks() override;
    // Once quit has asked for the highscore popup, that popup lies above this one but lets
    // touches through where it has no button of its own: this popup's buttons must not answer
    // them (a rematch or a second highscore popup behind the player's back).
    bool isClickGuarded() const override { return highscoreRequested; }

    // --- Buttons ---
    void cbOnBtnRematchClicked();
    void cbOnBtnQuitClicked();
    void cbOnBtnAdContinueClicked();

    // --- Countdown ---
    void playEnterAnimation();
    void cbOnEnterAnimCompleted();
    void scheduleAdChance();
    void updateSeconds(float dt);

    int getSecondsLeft() const { return secondsLeft; }
    // The video button was pressed and the player has not left this popup since (rematch or
    // quit): the gameplay scene acts on a rewarded-video answer only then.
    bool isWaitingForVideo() const { return waitingForVideo; }

private:
    void initMemberVars();

    vq::Node* mainNode = nullptr;           // not owned: the panel
    vq::Node* loadingNode = nullptr;        // not owned: "nodeLoading"
    std::vector<vq::Node*> loadingSprites;  // not owned: "sprLoading0".."sprLoading7"
    int secondsLeft = 7;                    // index of the next sprite to hide
    vq::Node* rematchBtn = nullptr;         // not owned
    vq::Node* quitBtn = nullptr;            // not owned
    bool highscoreRequested = false;        // quit posted ON_SHOW_HIGHSCORE
    bool waitingForVideo = false;
};

using GameOverReader = core::ScreenReader<GameOver>;
