#include <gtest/gtest.h>

#include "core/Config.h"
#include "core/Events.h"
#include "popup_fixture.h"
#include "screens/PopupGamePause.h"
#include "screens/PopupQuitGame.h"

namespace {

class PopupGamePauseTest : public screentest::PopupFixture {
protected:
    std::string soundIcon(PopupGamePause* pause) {
        return pictureOf(find(pause, "mainNode/btnSound/sprSound"));
    }
};

TEST_F(PopupGamePauseTest, LayoutHasTheThreeButtonsOnAPanelAboveADimThatLetsTouchesThrough) {
    PopupGamePause* pause = openPause();
    expectPopupLayout(pause, "panelMedium.png", {"btnResume", "btnSound", "btnQuit"});
    EXPECT_EQ(scene->getPausePopup()->zOrder(), 5);
}

TEST_F(PopupGamePauseTest, PanelScalesInOverTwelveFramesAndTheIconFollowsTheStoredSetting) {
    for (bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn ? "sound on" : "sound off");
        startGame(kTapping);
        // Changed elsewhere (the menu) since the scene started: the icon reads the store.
        data().setGameSound(soundOn);
        scene->showPausePopup();
        PopupGamePause* pause = screenIn<PopupGamePause>(scene->getPausePopup());
        ASSERT_NE(pause, nullptr);
        vq::Node* panel = pause->childByName("mainNode");
        EXPECT_EQ(panel->scaleX(), 0.0f);
        EXPECT_EQ(soundIcon(pause), soundOn ? "soundOnSpr.png" : "soundOffSpr.png");
        step(6);
        EXPECT_NEAR(panel->scaleX(), 0.5f, 1e-3);
        step(6);
        EXPECT_FLOAT_EQ(panel->scaleX(), 1.0f);
        restart();
    }
}

TEST_F(PopupGamePauseTest, ResumePostsOnlyAfterTheScaleOutAndTheSceneThenClosesThePopup) {
    PopupGamePause* pause = openPause();
    countPosts(Events::ON_POPUP_PAUSE_RESUME);
    vq::Node* panel = pause->childByName("mainNode");
    tap(pause, "mainNode/btnResume");
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(posts[Events::ON_POPUP_PAUSE_RESUME], 0);

    step(11);
    EXPECT_EQ(posts[Events::ON_POPUP_PAUSE_RESUME], 0);
    EXPECT_NEAR(panel->scaleX(), 1.0f / 12, 1e-3);
    EXPECT_NE(scene->getPausePopup(), nullptr);
    EXPECT_TRUE(Marvok::Config::isPausePopupEneabled);

    step(1);
    EXPECT_EQ(posts[Events::ON_POPUP_PAUSE_RESUME], 1);
    EXPECT_EQ(scene->getPausePopup(), nullptr);
    EXPECT_FALSE(Marvok::Config::isPausePopupEneabled);
    step(30);
    EXPECT_EQ(posts[Events::ON_POPUP_PAUSE_RESUME], 1);
}

// Once resume has started the scale-out the popup is on its way out: a quit confirmation opened
// now would vanish with it, so every button is silent and dead.
TEST_F(PopupGamePauseTest, WhileItClosesAfterResumeEveryButtonIsSilentAndDead) {
    PopupGamePause* pause = openPause();
    countPosts(Events::ON_POPUP_PAUSE_RESUME);
    const bool soundOn = data().isGameSoundOn();
    tap(pause, "mainNode/btnResume");
    step(2);
    tap(pause, "mainNode/btnQuit");
    tap(pause, "mainNode/btnSound");
    tap(pause, "mainNode/btnResume");
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(pause->getQuitPopup(), nullptr);
    EXPECT_EQ(data().isGameSoundOn(), soundOn);
    step(10);
    EXPECT_EQ(posts[Events::ON_POPUP_PAUSE_RESUME], 1);
    EXPECT_EQ(scene->getPausePopup(), nullptr);
    step(30);
    EXPECT_EQ(posts[Events::ON_POPUP_PAUSE_RESUME], 1);
    EXPECT_EQ(clicks(), 1);
}

TEST_F(PopupGamePauseTest, SoundPressedTwiceLeavesSettingCopyAndIconAsTheyWere) {
    PopupGamePause* pause = openPause();
    ASSERT_TRUE(data().isGameSoundOn());

    tap(pause, "mainNode/btnSound");
    EXPECT_EQ(clicks(), 1);  // played under the old setting, before the toggle
    EXPECT_FALSE(data().isGameSoundOn());
    EXPECT_FALSE(data().isLocalSoundOn());
    EXPECT_EQ(soundIcon(pause), "soundOffSpr.png");

    tap(pause, "mainNode/btnSound");
    EXPECT_EQ(clicks(), 1);  // sound was off for this press
    EXPECT_TRUE(data().isGameSoundOn());
    EXPECT_TRUE(data().isLocalSoundOn());
    EXPECT_EQ(soundIcon(pause), "soundOnSpr.png");
}

TEST_F(PopupGamePauseTest, QuitOpensTheConfirmationAboveAndThenEveryButtonIsSilentAndDead) {
    PopupGamePause* pause = openPause();
    countPosts(Events::ON_POPUP_PAUSE_RESUME);
    tap(pause, "mainNode/btnQuit");
    EXPECT_EQ(clicks(), 1);
    vq::Node* quit = pause->getQuitPopup();
    ASSERT_NE(screenIn<PopupQuitGame>(quit), nullptr);
    EXPECT_EQ(quit->parent(), pause);
    EXPECT_EQ(quit->zOrder(), 0);
    EXPECT_EQ(pause->children().back(), quit);  // drawn above the pause popup's own layout
    step(12);
    plays.clear();
    const std::size_t children = pause->children().size();

    // The buttons as they are called, whether or not the quit panel covers them.
    for (const char* name : {"btnResume", "btnSound", "btnQuit"}) {
        pause->onClick(find(pause, std::string("mainNode/") + name));
    }
    // And a finger on the left of the sound button, where no button of the confirmation is.
    tapAt(centreOf(find(pause, "mainNode/btnSound")) - vq::Vec2{40, 0});
    step(30);
    EXPECT_EQ(clicks(), 0);
    EXPECT_TRUE(data().isGameSoundOn());
    EXPECT_EQ(soundIcon(pause), "soundOnSpr.png");
    EXPECT_EQ(pause->children().size(), children);
    EXPECT_EQ(pause->getQuitPopup(), quit);
    EXPECT_EQ(posts[Events::ON_POPUP_PAUSE_RESUME], 0);
    EXPECT_FLOAT_EQ(pause->childByName("mainNode")->scaleX(), 1.0f);
}

TEST_F(PopupGamePauseTest, AfterNoInTheConfirmationTheButtonsWorkAgain) {
    PopupGamePause* pause = openPause();
    const std::size_t children = pause->children().size();
    tap(pause, "mainNode/btnQuit");
    step(12);
    tap(pause->getQuitPopup()->children()[0], "mainNode/btnNo");
    step(12);
    ASSERT_EQ(pause->getQuitPopup(), nullptr);
    EXPECT_EQ(pause->children().size(), children);  // the confirmation is gone
    plays.clear();

    tap(pause, "mainNode/btnSound");
    EXPECT_EQ(clicks(), 1);
    EXPECT_FALSE(data().isGameSoundOn());
    tap(pause, "mainNode/btnQuit");
    EXPECT_NE(pause->getQuitPopup(), nullptr);
}

// A broken package: a pause layout that lost its panel (and with it the sound button).
TEST_F(PopupGamePauseTest, ALayoutWithoutItsPanelIsNamedOnceAndResumeStillCloses) {
    writeFile("PopupGamePause.csb",
              R"({"format": "velquar-layout", "version": 1, "root": {"kind": "node", )"
              R"("name": "pause", "class": "PopupGamePause", "size": [480, 800], "children": [)"
              R"({"kind": "button", "name": "btnResume", "size": [200, 100], "position": [240, 400], )"
              R"("callback": {"type": "Click", "name": "onClick"}}]}})");
    startGame(kTapping);
    logLines.clear();
    countPosts(Events::ON_POPUP_PAUSE_RESUME);
    scene->showPausePopup();
    PopupGamePause* pause = screenIn<PopupGamePause>(scene->getPausePopup());
    ASSERT_NE(pause, nullptr);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("PopupGamePause.csb"), std::string::npos);
    EXPECT_NE(logLines[0].find("'mainNode'"), std::string::npos);

    // No panel to shrink: resume reports back at once and the scene closes the popup.
    tap(pause, "btnResume");
    EXPECT_EQ(posts[Events::ON_POPUP_PAUSE_RESUME], 1);
    EXPECT_EQ(scene->getPausePopup(), nullptr);
    EXPECT_FALSE(Marvok::Config::isPausePopupEneabled);
    step(2);
    EXPECT_EQ(logLines.size(), 1u);
}

}  // namespace
