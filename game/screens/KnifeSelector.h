// The knife carousel the main menu opens over itself after either play button. One of the five
// skins is shown at a time; previous/next slide them in 0.2 s and wrap both ways. The normal
// knife is taken at once, every other one only after a rewarded video, every time. A choice is
// stored, bursts on the select button and, 1.0 s later, posts ON_KNIFE_SELECTED; the close
// button posts ON_KNIFE_SELECTOR_CLOSED. The main menu owns the overlay and removes it.
#pragma once

#include <string>
#include <vector>

#include "core/EventListenerManager.h"
#include "core/Screen.h"
#include "vq/math.h"

namespace vq {
class EventCustom;
}

class KnifeSelector : public core::Screen<KnifeSelector>, public Marvok::EventListenerManager {
public:
    static constexpr const char* CLASS_NAME = "KnifeSelector";

    KnifeSelector() = default;
    ~KnifeSelector() override = default;

    // Button map, member variables (positions, the five knife sprites, knife 0 on show), then
    // the subscription to ON_REWAREDED_AD_FINISHED. No key listener: the back key goes to the
    // menu beneath.
    void onEnter() override;

    void initEventStrings() override;
    void initEventHandlers() override;

    void initBtnGUIIIDs() override;
    void initBtnCallbacks() override;
    // Once a knife is chosen every button is dead, the close button included (no sound either).
    bool isClickGuarded() const override { return !isInputEnabled; }

    void handleBackButton() override {}
    void handleKeyboardBtns(vq::KeyCode code) override {}

    // --- Buttons ---
    void onNextBtnClicked();
    void onPrevBtnClicked();
    void onSelectBtnClicked();
    void onCloseBtnClicked();

    // The host's answer to a rewarded video: non-null user data means it was watched.
    void cbOnVideoAdFinished(vq::EventCustom* event);
    // 1.0 s after the choice: tells the menu.
    void onSelectVfxCompleted();

    int currentKnifeIndex() const { return currKnifeIndex; }
    bool inputEnabled() const { return isInputEnabled; }
    const std::vector<vq::Node*>& knives() const { return knifeSprites; }

private:
    void initMemberVars();
    // The position of the direct child `name` ((0, 0) if the layout lacks it).
    vq::Vec2 positionOf(const std::string& name) const;
    // Slides knife `incoming` in from `from` to the centre while knife `outgoing` leaves to `to`.
    void slide(int outgoing, int incoming, vq::Vec2 from, vq::Vec2 to);
    // "confirmText" on the normal knife, "watchAdTxt" on the others.
    void updateSelectBtnText();
    void selectFreeKnife();
    void selectPaidKnife();
    void selectKnife();

    std::vector<vq::Node*> knifeSprites;  // not owned: children of the selector, index = kind
    int currKnifeIndex = 0;
    vq::Vec2 knifeCenterPos{0, 0};
    vq::Vec2 prevBtnPos{0, 0};
    vq::Vec2 nextBtnPos{0, 0};
    vq::Node* selectBtn = nullptr;  // not owned
    bool isInputEnabled = true;
    bool waitingForVideo = false;  // a video was asked for and its answer has not come yet
};

using KnifeSelectorReader = core::ScreenReader<KnifeSelector>;
