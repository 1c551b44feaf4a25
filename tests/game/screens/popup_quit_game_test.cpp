#include <gtest/gtest.h>

#include "core/Config.h"
#include "core/Events.h"
#include "popup_fixture.h"
#include "screens/PopupGamePause.h"
#include "screens/PopupQuitGame.h"
#include "services/LocalDataSaveManager.h"

namespace {

class PopupQuitGameTest : public screentest::PopupFixture {
protected:
    // A tapping game, paused, with the confirmation opened through the quit button, scaled in.
    PopupQuitGame* openQuit() {
        pause = openPause();
        if (!pause) return nullptr;
        tap(pause, "mainNode/btnQuit");
        PopupQuitGame* quit = screenIn<PopupQuitGame>(pause->getQuitPopup());
        EXPECT_NE(quit, nullptr);
        step(12);
        plays.clear();
        return quit;
    }

    // Set when a test opens the pause popup; it gives access to the confirmation's container,
    // which becomes null once no has closed it.
    PopupGamePause* pause = nullptr;
};

TEST_F(PopupQuitGameTest, LayoutHasYesAndNoOnAPanelAboveADimThatLetsTouchesThrough) {
    expectPopupLayout(openQuit(), "panelSmall.png", {"btnYes", "btnNo"});
}

TEST_F(PopupQuitGameTest, PanelScalesInOverTwelveFrames) {
    startGame(kTapping);
    scene->showPausePopup();
    pause = screenIn<PopupGamePause>(scene->getPausePopup());
    ASSERT_NE(pause, nullptr);
    // Called directly, with no frame run since the pause popup opened, so the steps below count
    // from the confirmation's very first frame.
    pause->showQuitGamePopup();
    vq::Node* panel = find(pause->getQuitPopup()->children()[0], "mainNode");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->scaleX(), 0.0f);
    step(11);
    EXPECT_LT(panel->scaleX(), 1.0f);
    step(1);
    EXPECT_FLOAT_EQ(panel->scaleX(), 1.0f);
}

TEST_F(PopupQuitGameTest, YesFadesToTheMenuAndStoresNothingOfTheAbandonedGame) {
    data().updateHighscore(10);
    data().updateTotalFruitSmashCount(5);
    PopupQuitGame* quit = openQuit();
    ASSERT_NE(quit, nullptr);
    data().updateCurrGameScore(50);  // better than the highscore
    // Drops the writes made by the set-up, so that any entry found later comes from quitting.
    writes.clear();

    tap(quit, "mainNode/btnYes");
    EXPECT_EQ(clicks(), 1);
    step(1);  // the fade starts at the next frame
    EXPECT_EQ(fades, std::vector<float>{0.8f});
    step(60);  // the whole fade and the menu's arrival
    EXPECT_EQ(scenes, std::vector<std::string>{"MainMenu"});
    EXPECT_EQ(writes, std::vector<std::string>{});
    EXPECT_EQ(data().getHighscore(), 10);
    EXPECT_EQ(data().getTotalFruitSmashCount(), 5);
    EXPECT_EQ(hostCallsOf("showRewardedVideo").size(), 0u);
}

// The back key after yes, while the game fades out, reaches the leaving game no more: its pause
// popup stays (play does not resume under the fade, so no loss is recorded) and the menu comes.
TEST_F(PopupQuitGameTest, TheBackKeyDuringTheFadeToTheMenuReachesTheLeavingGameNoMore) {
    PopupQuitGame* quit = openQuit();
    ASSERT_NE(quit, nullptr);
    tap(quit, "mainNode/btnYes");
    for (int frame = 0; frame < 24; ++frame) {  // from the press to the fade's midpoint
        platform->key(vq::KeyCode::Back);
        ASSERT_NE(scene->getPausePopup(), nullptr) << "frame " << frame;
        EXPECT_TRUE(Marvok::Config::isPausePopupEneabled);
        step(1);
    }
    step(30);
    EXPECT_EQ(scenes, std::vector<std::string>{"MainMenu"});
    EXPECT_EQ(writes, std::vector<std::string>{});
    EXPECT_EQ(data().getTotalFruitSmashCount(), 0);
}

TEST_F(PopupQuitGameTest, NoPostsOnlyAfterTheScaleOutAndThePausePopupRemovesIt) {
    PopupQuitGame* quit = openQuit();
    ASSERT_NE(quit, nullptr);
    countPosts(Events::ON_POPUP_QUIT_NO_CLICKED);
    vq::Node* container = pause->getQuitPopup();
    tap(quit, "mainNode/btnNo");
    EXPECT_EQ(clicks(), 1);

    // One frame short of the 12 of the scale-out: nothing may be posted yet and the same container
    // must still be there.
    step(11);
    EXPECT_EQ(posts[Events::ON_POPUP_QUIT_NO_CLICKED], 0);
    EXPECT_EQ(pause->getQuitPopup(), container);
    step(1);
    EXPECT_EQ(posts[Events::ON_POPUP_QUIT_NO_CLICKED], 1);
    EXPECT_EQ(pause->getQuitPopup(), nullptr);
    // The pause popup stays open, the game stays paused, nothing changes scene.
    EXPECT_EQ(screenIn<PopupGamePause>(scene->getPausePopup()), pause);
    EXPECT_TRUE(Marvok::Config::isPausePopupEneabled);
    step(1);
    EXPECT_TRUE(fades.empty());
}

TEST_F(PopupQuitGameTest, BothButtonsClickOnlyWhileTheSoundSettingIsOn) {
    for (bool soundOn : {true, false}) {
        for (const char* button : {"btnYes", "btnNo"}) {
            SCOPED_TRACE(std::string(button) + (soundOn ? " sound on" : " sound off"));
            // Set before the game starts; openQuit() forgets the earlier sounds, so the count
            // below belongs to the tapped button alone.
            data().setGameSound(soundOn);
            PopupQuitGame* quit = openQuit();
            ASSERT_NE(quit, nullptr);
            tap(quit, std::string("mainNode/") + button);
            EXPECT_EQ(clicks(), soundOn ? 1 : 0);
            restart();
        }
    }
}

}  // namespace
