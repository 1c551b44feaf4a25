// The tutorial overlay: a hand that shows the gesture of the running mode (a pulsing tap for the
// tapping game, a growing drag for the fruit wave). Purely visual: no buttons, no events, no
// keys. The gameplay scene adds it at the start of every game and removes it at the first touch
// release it accepts.
#pragma once

#include "core/Screen.h"
#include "core/Types.h"

class UserExperience : public core::Screen<UserExperience> {
public:
    static constexpr const char* CLASS_NAME = "UserExperience";

    // Stores the kind for the overlay the loader is about to make (it passes no arguments),
    // then builds it from "UserExperience.csb".
    static vq::Scene* createScene(core::UserExperience kind);

    UserExperience() = default;
    ~UserExperience() override = default;

    // Empty button map, then the hand and the animation of the stored kind.
    void onEnter() override;

    // The overlay plays no click sound: it has no buttons to click.
    bool playsClickSound() const override { return false; }

    // Written by createScene, read when the overlay enters the stage.
    static core::UserExperience userExpType;

    vq::Node* getHandNode() const { return handNode; }

private:
    void initMemberVars();
    void showTappingGameExp();
    void showFruitWaveExp();

    vq::Node* handNode = nullptr;  // not owned: the layout's "handIcon"
};

using UserExperienceReader = core::ScreenReader<UserExperience>;
