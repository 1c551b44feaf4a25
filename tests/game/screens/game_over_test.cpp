#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Config.h"
#include "core/Events.h"
#include "gameplay/GamePlayScene.h"
#include "popup_fixture.h"
#include "screens/GameOver.h"
#include "screens/PopupHighscore.h"
#include "services/HostBridge.h"

namespace {

// 0.2 s at 60 frames a second. The ticks are counted from the end of this, so every expected frame
// below starts with it.
constexpr int kScaleInFrames = 12;
constexpr int kTickFrames = 30;  // 0.5 s
// The eighth tick: the scale-in, then eight ticks counted from the frame after it ended.
constexpr int kCountdownFrames = kScaleInFrames + 8 * kTickFrames;

class GameOverTest : public screentest::PopupFixture {
protected:
    // A game of `gameType` that ends with `score` points; the gameplay scene opens the popup.
    GameOver* endGame(int gameType, int score) {
        // The score goes in before the popup is opened, so the popup meets a game that already has
        // its final result. Clearing the plays at the end makes clicks() count from the open
        // popup; fades, scenes and posts are not cleared here.
        startGame(gameType);
        data().updateCurrGameScore(score);
        scene->showGameOverPopup();
        GameOver* over = screenIn<GameOver>(scene->getGameOverPopup());
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. A null popup is reported here and still handed to the caller.
        EXPECT_NE(over, nullptr);
        plays.clear();
        return over;
    }

    // Every loading sprite, by index.
    std::vector<vq::Node*> loadingSprites(GameOver* over) {
        std::vector<vq::Node*> sprites;
        for (int i = 0; i < 8; ++i) {
            sprites.push_back(find(over, "mainNode/nodeLoading/sprLoading" + std::to_string(i)));
        }
        return sprites;
    }

    // A missing node is reported as a failure and not just as hidden; otherwise
    // EXPECT_FALSE(visible(...)) would pass on a misspelt path.
    bool visible(GameOver* over, const std::string& path) {
        vq::Node* node = find(over, path);
        EXPECT_NE(node, nullptr) << path;
        return node && node->isVisible();
    }
};

TEST_F(GameOverTest, LayoutHasTheCountdownRingAndTheThreeButtonsAboveADim) {
    GameOver* over = endGame(kTapping, 3);
    expectPopupLayout(over, "panelLarge.png", {"btnRematch", "btnQuit", "btnVideoAd"});
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        vq::Node* sprite = loadingSprites(over)[i];
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(pictureOf(sprite), "countdown" + std::to_string(i) + ".png");
        // The sprites and the button share the parent nodeLoading, so equal local positions mean
        // that the ring is centred on the button.
        EXPECT_EQ(sprite->position(), find(over, "mainNode/nodeLoading/btnVideoAd")->position());
    }
}

TEST_F(GameOverTest, CountdownHidesSpriteSevenFirstAndZeroLastThenOffersRematchAndQuit) {
    GameOver* over = endGame(kTapping, 3);
    vq::Node* panel = over->childByName("mainNode");
    // No frame has been stepped since the popup opened, so the scale-in is still at its start.
    EXPECT_EQ(panel->scaleX(), 0.0f);
    EXPECT_FALSE(visible(over, "mainNode/btnRematch"));
    EXPECT_FALSE(visible(over, "mainNode/btnQuit"));
    EXPECT_TRUE(visible(over, "mainNode/nodeLoading"));
    EXPECT_TRUE(visible(over, "mainNode/nodeLoading/btnVideoAd"));

    // The frame at which each sprite went, stepping one frame at a time.
    std::vector<vq::Node*> sprites = loadingSprites(over);
    // -1 means still visible. Only the first hidden frame is kept, so a later change cannot
    // overwrite it.
    std::vector<int> hiddenAt(8, -1);
    int choicesAt = -1;
    // Runs 60 frames past the end, 312 in all, so that the state checked after the loop is the
    // settled one and not just that of the last tick.
    for (int frame = 1; frame <= kCountdownFrames + 60; ++frame) {
        step(1);
        if (frame == kScaleInFrames) {
            EXPECT_FLOAT_EQ(panel->scaleX(), 1.0f);
        }
        for (int i = 0; i < 8; ++i) {
            if (hiddenAt[i] < 0 && !sprites[i]->isVisible()) hiddenAt[i] = frame;
        }
        if (choicesAt < 0 && visible(over, "mainNode/btnRematch")) choicesAt = frame;
    }
    for (int i = 7; i >= 0; --i) {
        SCOPED_TRACE(i);
        // Sprite 7 goes at frame 12 + 1 * 30 = 42, sprite 0 at 12 + 8 * 30 = 252.
        EXPECT_EQ(hiddenAt[i], kScaleInFrames + (8 - i) * kTickFrames);
    }
    // The choices appear in the same frame in which sprite 0 goes, with no gap between them.
    EXPECT_EQ(choicesAt, kCountdownFrames);
    EXPECT_TRUE(visible(over, "mainNode/btnQuit"));
    EXPECT_FALSE(visible(over, "mainNode/nodeLoading"));  // and the video button inside it
    // The counter reads 6 after the first tick and 5 after the second, so the eighth takes it to
    // -1, where it stays.
    EXPECT_EQ(over->getSecondsLeft(), -1);
    EXPECT_TRUE(plays.empty());
}

TEST_F(GameOverTest, EveryVideoPressAsksTheHostAndTheCountdownGoesOn) {
    GameOver* over = endGame(kTapping, 3);
    step(kScaleInFrames + kTickFrames);
    ASSERT_EQ(over->getSecondsLeft(), 6);
    tap(over, "mainNode/nodeLoading/btnVideoAd");
    // The second press must reach the host as well: the first one neither disables the button nor
    // stops the countdown.
    tap(over, "mainNode/nodeLoading/btnVideoAd");
    EXPECT_EQ(hostCallsOf("showRewardedVideo").size(), 2u);
    EXPECT_EQ(clicks(), 2);
    step(kTickFrames);
    EXPECT_EQ(over->getSecondsLeft(), 5);
    EXPECT_EQ(screenIn<GameOver>(scene->getGameOverPopup()), over);
}

TEST_F(GameOverTest, ARewardedContinueDuringTheCountdownEndsItForGood) {
    GameOver* over = endGame(kTapping, 3);
    step(kScaleInFrames + 2 * kTickFrames);
    over->retain();  // to look at it after the scene let it go
    tap(over, "mainNode/nodeLoading/btnVideoAd");
    OnRewaredAdFinished(true);
    EXPECT_EQ(scene->getGameOverPopup(), nullptr);
    const int left = over->getSecondsLeft();
    // Ten ticks are more than the countdown had left, so a timer that was still running would have
    // changed the number.
    step(10 * kTickFrames);
    EXPECT_EQ(over->getSecondsLeft(), left);
    EXPECT_FALSE(over->isRunning());
    // Balances the retain above. The checks in between are EXPECTs, which do not leave the test
    // early, so this line is reached even when one fails.
    over->release();
}

TEST_F(GameOverTest, QuitOpensTheHighscorePopupOnAMetOrBeatenHighscoreElseFadesToTheMenu) {
    struct Case {
        const char* what;
        int stored;  // -1: fresh installation
        int score;
        bool highscore;
    };
    const Case cases[] = {
        {"beaten", 30, 42, true},
        {"met", 30, 30, true},
        {"first game of 0", -1, 0, true},
        {"one short", 30, 29, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a store of its own, so that the highscore of one case cannot decide the
        // next.
        freshStore(n++);
        // Written before the game is played, so the final score is measured against it. With -1
        // nothing is written, and even a score of 0 then counts as a highscore.
        if (c.stored >= 0) vq::SettingsStore::instance().setInteger("KEY_HIGHEST_SCORE", c.stored);
        countPosts(Events::ON_SHOW_HIGHSCORE);
        GameOver* over = endGame(kTapping, c.score);
        step(kCountdownFrames);
        tap(over, "mainNode/btnQuit");
        EXPECT_EQ(clicks(), 1);
        EXPECT_EQ(posts[Events::ON_SHOW_HIGHSCORE], c.highscore ? 1 : 0);
        if (c.highscore) {
            EXPECT_NE(screenIn<PopupHighscore>(scene->getHighscorePopup()), nullptr);
            EXPECT_EQ(screenIn<GameOver>(scene->getGameOverPopup()), over);  // stays beneath
            // A fade would start at the next frame, so one has to pass before an empty record
            // means anything.
            step(1);
            EXPECT_TRUE(fades.empty());
        } else {
            EXPECT_EQ(scene->getHighscorePopup(), nullptr);
            step(1);  // the fade starts at the next frame
            EXPECT_EQ(fades, std::vector<float>{0.8f});
            // The fade takes 0.8 s, which is 48 frames; 60 leave some room.
            step(60);
            EXPECT_EQ(scenes, std::vector<std::string>{"MainMenu"});
        }
        restart();
    }
}

TEST_F(GameOverTest, UnderTheHighscorePopupItsButtonsNoLongerAnswerTouchesThatPassThrough) {
    GameOver* over = endGame(kTapping, 5);  // a fresh installation: 5 is a highscore
    step(kCountdownFrames);
    tap(over, "mainNode/btnQuit");
    vq::Scene* highscore = scene->getHighscorePopup();
    ASSERT_NE(highscore, nullptr);
    step(12);
    plays.clear();
    // Counting begins after the first quit has posted its own event, so the 0 expected below
    // speaks of the two taps alone.
    countPosts(Events::ON_SHOW_HIGHSCORE);

    // Where rematch and quit are, the highscore popup shows only pictures and labels.
    tap(over, "mainNode/btnRematch");
    tap(over, "mainNode/btnQuit");
    step(60);
    EXPECT_EQ(clicks(), 0);
    EXPECT_TRUE(fades.empty());
    EXPECT_EQ(posts[Events::ON_SHOW_HIGHSCORE], 0);
    EXPECT_EQ(scene->getHighscorePopup(), highscore);
}

// Rematch and quit lifted by two fingers in one frame, in either order: the first one acts, the
// other is ignored (rematch then quit opened the highscore popup over the game that was leaving).
TEST_F(GameOverTest, OfRematchAndQuitLiftedInOneFrameOnlyTheFirstActs) {
    for (const bool rematchFirst : {true, false}) {
        SCOPED_TRACE(rematchFirst ? "rematch first" : "quit first");
        freshStore(rematchFirst ? 0 : 1);
        countPosts(Events::ON_SHOW_HIGHSCORE);
        GameOver* over = endGame(kTapping, 5);  // a fresh installation: 5 is a highscore
        step(kCountdownFrames);
        const vq::Vec2 rematch = centreOf(find(over, "mainNode/btnRematch"));
        const vq::Vec2 quit = centreOf(find(over, "mainNode/btnQuit"));
        platform->touch(vq::TouchPhase::Began, rematch, 0);
        platform->touch(vq::TouchPhase::Began, quit, 1);
        step(1);
        platform->touch(vq::TouchPhase::Ended, rematchFirst ? rematch : quit, rematchFirst ? 0 : 1);
        platform->touch(vq::TouchPhase::Ended, rematchFirst ? quit : rematch, rematchFirst ? 1 : 0);
        step(1);
        EXPECT_EQ(clicks(), 1);
        EXPECT_EQ(posts[Events::ON_SHOW_HIGHSCORE], rematchFirst ? 0 : 1);
        EXPECT_EQ(scene->getHighscorePopup() != nullptr, !rematchFirst);
        EXPECT_EQ(fades.size(), rematchFirst ? 1u : 0u);
        restart();
    }
}

TEST_F(GameOverTest, RematchClearsTheGameOverFlagAndFadesToAFreshGameOfTheSameType) {
    GameOver* over = endGame(kWave, 4);
    data().setGameOver(true);  // as the fruit wave leaves it at its fourth lost fruit
    // Compared by address at the end and never dereferenced, as the fade replaces this scene.
    GamePlayScene* old = scene;
    step(kCountdownFrames);
    tap(over, "mainNode/btnRematch");
    EXPECT_EQ(clicks(), 1);
    // The flag is cleared by the press itself, before the fade begins, so the new game cannot
    // start with it set.
    EXPECT_FALSE(data().isGameOver());
    step(1);  // the fade starts at the next frame
    EXPECT_EQ(fades, std::vector<float>{0.8f});
    step(60);
    ASSERT_EQ(scenes, std::vector<std::string>{"GamePlayScene"});
    vq::Scene* running = vq::Director::instance().runningScene();
    auto* fresh = screenIn<GamePlayScene>(running);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(Marvok::Config::gameType, kWave);
    EXPECT_EQ(fresh->getGameOverPopup(), nullptr);
    EXPECT_NE(fresh->getUserExperience(), nullptr);  // the hint again, as in every game
    EXPECT_EQ(data().getCurrentGameScore(), 0);
}

}  // namespace
