// The home screen: the two play buttons (each sets the game type and opens the knife selector
// over the menu), the sound button, the leaderboard button, and the back key that ends the
// application. A chosen knife (ON_KNIFE_SELECTED) fades the menu to a new gameplay scene.
#pragma once

#include "core/EventListenerManager.h"
#include "core/Screen.h"

namespace vq {
class EventCustom;
class Sprite;
}  // namespace vq

class MainMenu : public core::Screen<MainMenu>, public Marvok::EventListenerManager {
public:
    static constexpr const char* CLASS_NAME = "MainMenu";

    MainMenu() = default;
    ~MainMenu() override = default;

    // Button map, key listener, member variables (subscriptions, sound picture), the settings
    // store, then the five knife pictures into the texture cache.
    void onEnter() override;

    void initEventStrings() override;
    void initEventHandlers() override;

    void initBtnGUIIIDs() override;
    void initBtnCallbacks() override;
    // Every menu button is dead (no sound either) while the knife selector is open.
    bool isClickGuarded() const override { return knifeSelectorNode != nullptr; }

    // Ends the application, with no confirmation; also while the selector is open (it has no
    // key listener of its own).
    void handleBackButton() override;
    void handleKeyboardBtns(vq::KeyCode code) override {}

    // --- Buttons ---
    void onPlayBtnClicked();
    void onPlayWaveBtnClicked();
    void onSoundBtnClikced();
    void onLeaderboardBtnClicked();

    // --- Events from the knife selector ---
    void cbOnKnifeSlected(vq::EventCustom* event);
    void cbOnKnifeSelectorClosed(vq::EventCustom* event);

    // The open selector overlay, or null.
    vq::Node* knifeSelector() const { return knifeSelectorNode; }

private:
    void initMemberVars();
    // Sets the game type and opens the selector at z-order 5.
    void openKnifeSelector(int gameType);
    // The menu's own buttons, off while the selector is open.
    void setMenuButtonsEnabled(bool on);

    vq::Sprite* soundBtnSprite = nullptr;  // not owned: a grandchild of the menu
    vq::Node* knifeSelectorNode = nullptr;  // not owned: a child of the menu while set
};

using MainMenuReader = core::ScreenReader<MainMenu>;
