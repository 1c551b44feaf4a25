// The quit confirmation, opened by the pause popup as its child. Yes abandons the game and fades
// to the main menu, saving nothing; no scales the panel out and then posts
// ON_POPUP_QUIT_NO_CLICKED, to which the pause popup answers by removing this one.
#pragma once

#include "core/Screen.h"

class PopupQuitGame : public core::Screen<PopupQuitGame> {
public:
    static constexpr const char* CLASS_NAME = "PopupQuitGame";

    PopupQuitGame() = default;
    ~PopupQuitGame() override = default;

    // Button map, then the panel's scale-in.
    void onEnter() override;

    void initBtnGUIIIDs() override;
    void initBtnCallbacks() override;

    // --- Buttons ---
    void cbOnYesBtnClicked();
    void cbOnNoBtnClicked();

    // End of the no button's scale-out.
    void cbOnExitAnimationCompleted();

private:
    void initMemberVars();

    vq::Node* mainNode = nullptr;  // not owned: the panel
};

using PopupQuitGameReader = core::ScreenReader<PopupQuitGame>;
