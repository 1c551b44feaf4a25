/*
 * Plays tapping games to their end on the real gameplay scene and checks the highscore popup that
 * opens when the player quits from the game over popup. A case fills the store, starts a game,
 * sets its score, waits on the game over popup and taps quit; the popup's labels, buttons, host
 * calls and scene changes are then read back. The store has to be filled before the game starts,
 * because the popup's previous value is the highscore from before that game.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "popup_fixture.h"
#include "screens/GameOver.h"
#include "screens/PopupHighscore.h"
#include "services/HostBridge.h"
#include "vq/label.h"

namespace {

// 252 frames, or 4.2 seconds at 1/60 s each. Both ways to the highscore popup wait this long on
// the game over popup before they tap its quit button.
constexpr int kCountdownFrames = 12 + 8 * 30;

class PopupHighscoreTest : public screentest::PopupFixture {
protected:
    // A game of `score` over a stored highscore of `stored` (-1: fresh installation), ended and
    // quit the way the player does it; returns the highscore popup, or null if none opened.
    PopupHighscore* quitGame(int stored, int score, int n = 0) {
        // Each case of a table passes its own n and so gets its own settings file; with a shared
        // one, the highscore of one case would become the previous value of the next.
        freshStore(n);
        // With -1 the key is not written at all, and the popup is then expected to show 0 as the
        // previous highscore.
        if (stored >= 0) vq::SettingsStore::instance().setInteger("KEY_HIGHEST_SCORE", stored);
        startGame(kTapping);
        data().updateCurrGameScore(score);
        scene->showGameOverPopup();
        auto* over = screenIn<GameOver>(scene->getGameOverPopup());
        if (!over) return nullptr;
        step(kCountdownFrames);
        tap(over, "mainNode/btnQuit");
        // Forgets the sounds of the game and of the quit tap, so that clicks() counts only presses
        // on the highscore popup.
        plays.clear();
        return screenIn<PopupHighscore>(scene->getHighscorePopup());
    }

    // A tapping throw that cuts nothing: the game over popup opens when the knife is back.
    void missWithTheKnife() {
        pin(scene->getFruits()[0], {60, 340});  // row 0, out of the knife's way
        tapAt({240, 300});
        step(36);
    }

    // A missing label gives a text that names it, so the comparison fails with a readable message
    // instead of a null access.
    std::string text(PopupHighscore* popup, const std::string& name) {
        auto* label = dynamic_cast<vq::Label*>(find(popup, "mainNode/" + name));
        return label ? label->text() : "<no label " + name + ">";
    }
};

TEST_F(PopupHighscoreTest, LayoutHasContinueAndShareOnAPanelAboveADim) {
    PopupHighscore* popup = quitGame(30, 42);
    expectPopupLayout(popup, "panelLarge.png", {"btnContinue", "btnShare"});
    EXPECT_EQ(text(popup, "txtHighscore"), "New highscore!");
    EXPECT_EQ(scene->getHighscorePopup()->zOrder(), 5);
    // Above the game over popup, which was added first.
    const auto& children = scene->children();
    EXPECT_GT(std::find(children.begin(), children.end(), scene->getHighscorePopup()),
              std::find(children.begin(), children.end(), scene->getGameOverPopup()));
}

TEST_F(PopupHighscoreTest, ShowsThePreviousAndTheNewHighscoreAtOnceWhileScalingIn) {
    struct Case {
        const char* what;
        int stored, score;
        const char *prev, *curr;
    };
    // Reaching the stored highscore is enough: 30 over 30 opens the popup, and so does a score of
    // 0 on a fresh installation.
    const Case cases[] = {
        {"42 over 30", 30, 42, "30", "42"},
        {"equal to 30", 30, 30, "30", "30"},
        {"first game of 0", -1, 0, "0", "0"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PopupHighscore* popup = quitGame(c.stored, c.score, n++);
        ASSERT_NE(popup, nullptr);
        vq::Node* panel = popup->childByName("mainNode");
        // No frame has run since the quit tap: the panel is still at scale 0, yet both labels must
        // already hold their final values.
        EXPECT_EQ(panel->scaleX(), 0.0f);
        EXPECT_EQ(text(popup, "txtPrevHighscoreValue"), c.prev);
        EXPECT_EQ(text(popup, "txtCurrHighscoreValue"), c.curr);
        step(12);
        EXPECT_FLOAT_EQ(panel->scaleX(), 1.0f);
        restart();
    }
}

// A continued game is the same game: the popup after its second game over still shows the
// highscore as it was before the game began.
TEST_F(PopupHighscoreTest, AfterARewardedContinuePreviousIsTheHighscoreFromBeforeTheGame) {
    struct Case {
        const char* what;
        int stored;  // -1: fresh installation
        int first, second;
        const char *prev, *curr;
    };
    // In the fresh case the first 3 points already beat the empty store, but the popup must show 0
    // as previous, not 3. In the other case only the second part of the game gets past the stored
    // 10.
    const Case cases[] = {
        {"fresh, 3 then 4", -1, 3, 4, "0", "4"},
        {"over 10, 3 then 12", 10, 3, 12, "10", "12"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshStore(n++);
        if (c.stored >= 0) vq::SettingsStore::instance().setInteger("KEY_HIGHEST_SCORE", c.stored);
        startGame(kTapping);
        data().updateCurrGameScore(c.first);
        missWithTheKnife();
        auto* over = screenIn<GameOver>(scene->getGameOverPopup());
        ASSERT_NE(over, nullptr);
        step(12);
        tap(over, "mainNode/nodeLoading/btnVideoAd");
        // Plays the host's report of a finished ad. The game over popup must be gone when the call
        // returns, as no frame runs before the check.
        OnRewaredAdFinished(true);
        ASSERT_EQ(scene->getGameOverPopup(), nullptr);

        // The score update adds to the running score, so only the difference is passed: 3 then 12
        // adds 9.
        data().updateCurrGameScore(c.second - c.first);
        missWithTheKnife();
        over = screenIn<GameOver>(scene->getGameOverPopup());
        ASSERT_NE(over, nullptr);
        step(kCountdownFrames);
        tap(over, "mainNode/btnQuit");
        PopupHighscore* popup = screenIn<PopupHighscore>(scene->getHighscorePopup());
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(text(popup, "txtPrevHighscoreValue"), c.prev);
        EXPECT_EQ(text(popup, "txtCurrHighscoreValue"), c.curr);
        restart();
    }
}

TEST_F(PopupHighscoreTest, ShareHandsTheStoredHighscoreToTheHostAtEveryPress) {
    PopupHighscore* popup = quitGame(30, 42);
    ASSERT_NE(popup, nullptr);
    step(12);
    tap(popup, "mainNode/btnShare");
    tap(popup, "mainNode/btnShare");
    const auto calls = hostCallsOf("shareHighscore");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::vector<std::string>{"42"});
    EXPECT_EQ(calls[1], std::vector<std::string>{"42"});
    EXPECT_EQ(clicks(), 2);
    // A fade starts one frame after it is asked for, so an empty record means something only after
    // this step.
    step(1);
    EXPECT_TRUE(fades.empty());  // the popup stays open
    EXPECT_EQ(screenIn<PopupHighscore>(scene->getHighscorePopup()), popup);
}

TEST_F(PopupHighscoreTest, ContinueFadesToTheMenu) {
    PopupHighscore* popup = quitGame(30, 42);
    ASSERT_NE(popup, nullptr);
    step(12);
    tap(popup, "mainNode/btnContinue");
    EXPECT_EQ(clicks(), 1);
    step(1);  // the fade starts at the next frame
    EXPECT_EQ(fades, std::vector<float>{0.8f});
    // 60 frames outlast the fade of 0.8 s, which takes 48, and leave time for the menu to become
    // the running scene.
    step(60);
    EXPECT_EQ(scenes, std::vector<std::string>{"MainMenu"});
    EXPECT_EQ(data().getHighscore(), 42);
}

}  // namespace
