// The first scene of every launch. It has no interaction of its own: on entering the stage it
// prepares what every later screen relies on (stored settings, particle pictures, sounds), asks
// the host to take its splash screen down and at once replaces itself with the main menu.
#pragma once

#include "core/Screen.h"

class EntryScene : public core::Screen<EntryScene> {
public:
    static constexpr const char* CLASS_NAME = "EntryScene";

    EntryScene() = default;
    ~EntryScene() override = default;

    // What the first frame shows, the entry layout and the main menu it hands over to at once:
    // their pictures start decoding now, on the texture cache's threads (see
    // vq::Application::prefetchFirstFrame).
    static void prefetchFirstFrame();

    // Settings store, particles, sounds, splash screen, then the main menu - in this order and
    // with nothing in between: the menu reads the stored sound setting as it enters.
    void onEnter() override;

    // No buttons: the table stays empty and the button map is never built.
    void initBtnGUIIIDs() override {}
    void initBtnCallbacks() override {}
    // Its clicks do nothing at all (no sound either).
    bool isClickGuarded() const override { return true; }

    // No key listener is installed, so neither is ever reached.
    void handleBackButton() override {}
    void handleKeyboardBtns(vq::KeyCode code) override {}
};

using EntrySceneReader = core::ScreenReader<EntryScene>;
