// The new-highscore popup, opened by the gameplay scene above the game over popup: the previous
// and the new highscore, continue (fade to the main menu) and share (the stored highscore to the
// host).
#pragma once

#include "core/Screen.h"

namespace vq {
class Label;
}

class PopupHighscore : public core::Screen<PopupHighscore> {
public:
    static constexpr const char* CLASS_NAME = "PopupHighscore";

    PopupHighscore() = default;
    ~PopupHighscore() override = default;

    // Button map, the labels and the panel's scale-in, then the two values.
    void onEnter() override;

    void initBtnGUIIIDs() override;
    void initBtnCallbacks() override;

    // --- Buttons ---
    void cbOnContinueBtnClicked();
    void cbOnSharBtnClicked();

    void playEnterAnimation();
    void cbOnEnterAnimCompleted() {}
    // Previous and stored highscore into the two labels.
    void updateHud();

private:
    void initMemberVars();

    vq::Node* mainNode = nullptr;         // not owned: the panel
    vq::Label* prevValueText = nullptr;   // not owned: "txtPrevHighscoreValue"
    vq::Label* currValueText = nullptr;   // not owned: "txtCurrHighscoreValue"
};

using PopupHighscoreReader = core::ScreenReader<PopupHighscore>;
