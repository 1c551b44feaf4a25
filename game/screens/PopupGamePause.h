// The pause popup over the gameplay scene: resume (scale-out, then ON_POPUP_PAUSE_RESUME, to
// which the gameplay scene answers by removing the popup), the sound toggle, and quit, which
// opens the quit confirmation on top. Pausing itself (ignored touches, no misses) is the
// gameplay scene's business.
#pragma once

#include "core/EventListenerManager.h"
#include "core/Screen.h"

namespace vq {
class EventCustom;
class Sprite;
}  // namespace vq

class PopupGamePause : public core::Screen<PopupGamePause>, public Marvok::EventListenerManager {
public:
    static constexpr const char* CLASS_NAME = "PopupGamePause";

    PopupGamePause() = default;
    ~PopupGamePause() override = default;

    // Subscriptions, button map, then the panel's scale-in and the sound picture.
    void onEnter() override;

    void initEventStrings() override;
    void initEventHandlers() override;

    void initBtnGUIIIDs() override;
    void initBtnCallbacks() override;
    // Every button is dead (no sound either) while the quit confirmation is open, and once
    // resume has started the popup's way out.
    bool isClickGuarded() const override { return quitPopup != nullptr || closing; }

    // --- Buttons ---
    void cbOnBtnResumeClicked();
    void cbOnBtnSoundClicked();
    void cbOnBtnQuitClicked();

    // End of the resume scale-out: tells the gameplay scene to close the popup.
    void cbOnExitAnimationCompleted();
    // ON_POPUP_QUIT_NO_CLICKED from the quit confirmation.
    void cbOnPopupQuitNoClicked(vq::EventCustom* event);

    void showQuitGamePopup();
    void removeQuitGamePopup();

    // The open quit confirmation, or null.
    vq::Node* getQuitPopup() const { return quitPopup; }

private:
    void initMemberVars();

    vq::Node* quitPopup = nullptr;      // not owned: a child of this popup while set
    vq::Sprite* soundSprite = nullptr;  // not owned: "sprSound" inside "btnSound"
    vq::Node* mainNode = nullptr;       // not owned: the panel
    bool closing = false;               // resume pressed: the panel is scaling out
};

using PopupGamePauseReader = core::ScreenReader<PopupGamePause>;
