/*
 * Checks the hint overlay that lies over a newly started game: which mode's hint is visible, how
 * its hand moves, and that touches go through to the game. Each test starts a game, takes the
 * overlay from the scene and steps frames against a loop of 60 frames, one second. The overlay
 * goes away with the first completed touch of the game, so whatever is needed from it has to be
 * read before that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Types.h"
#include "popup_fixture.h"
#include "screens/UserExperience.h"

namespace {

class UserExperienceTest : public screentest::PopupFixture {
protected:
    // Asked for again after every start, because an overlay belongs to one game and is null once
    // that game has removed it.
    UserExperience* overlay() { return screenIn<UserExperience>(scene->getUserExperience()); }
};

TEST_F(UserExperienceTest, EachGameShowsOnlyTheHintOfItsModeAtItsMarker) {
    struct Case {
        int gameType;
        const char* shown;
        const char* hidden;
        // The tapping hand starts at full size and shrinks, the wave hand starts at half size and
        // grows.
        float startScale;
    };
    for (const Case& c : {Case{kTapping, "NodeTappingGame", "NodeFruitWave", 1.0f},
                          Case{kWave, "NodeFruitWave", "NodeTappingGame", 0.5f}}) {
        SCOPED_TRACE(c.shown);
        startGame(c.gameType);
        UserExperience* ue = overlay();
        ASSERT_NE(ue, nullptr);
        EXPECT_EQ(scene->getUserExperience()->zOrder(), 5);
        EXPECT_EQ(UserExperience::userExpType, c.gameType);
        EXPECT_TRUE(ue->childByName(c.shown)->isVisible());
        EXPECT_FALSE(ue->childByName(c.hidden)->isVisible());
        vq::Node* hand = ue->getHandNode();
        ASSERT_EQ(hand, ue->childByName("handIcon"));
        EXPECT_EQ(pictureOf(hand), "hand.png");
        // The marker's position as it is, relative to its group.
        EXPECT_EQ(hand->position(), find(ue, std::string(c.shown) + "/handTapPos")->position());
        EXPECT_FLOAT_EQ(hand->scaleX(), c.startScale);
        EXPECT_EQ(hand->numberOfRunningActions(), 1u);
        EXPECT_EQ(countLog("screen:"), 0);
        restart();
    }
}

TEST_F(UserExperienceTest, TapHintShrinksToEightTenthsOverASecondThenSnapsBackForEver) {
    startGame(kTapping);
    vq::Node* hand = overlay()->getHandNode();
    const vq::Vec2 at = hand->position();
    // Half the loop: 1.0 - 0.2 * 30 / 60 = 0.9.
    step(30);
    EXPECT_NEAR(hand->scaleX(), 0.9f, 1e-3);
    // Frame 59 of 60, the last one before the snap: 1.0 - 0.2 * 59 / 60, about 0.803.
    step(29);
    EXPECT_NEAR(hand->scaleX(), 0.8f + 0.2f / 60, 1e-3);
    step(1);  // one second: 0.8 reached and the snap to 1.0 in the same frame
    EXPECT_FLOAT_EQ(hand->scaleX(), 1.0f);
    step(30);
    EXPECT_NEAR(hand->scaleX(), 0.9f, 1e-3);
    // The first 30 frames finish the second loop and 240 more make four whole ones, so the hand is
    // again exactly at a snap.
    step(30 + 4 * 60);
    EXPECT_FLOAT_EQ(hand->scaleX(), 1.0f);
    EXPECT_EQ(hand->position(), at);  // it never moves
}

TEST_F(UserExperienceTest, WaveHintGlidesFromStartToEndGrowingThenJumpsBackSmall) {
    startGame(kWave);
    UserExperience* ue = overlay();
    vq::Node* hand = ue->getHandNode();
    const vq::Vec2 from = find(ue, "NodeFruitWave/handTapPos")->position();
    const vq::Vec2 to = find(ue, "NodeFruitWave/handTapPosEnd")->position();
    // With equal markers the position checks below would pass even for a hand that stands still.
    ASSERT_NE(from, to);
    // Each round starts where the last one ended, so a jump back that missed the start would show
    // in the next round.
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        step(30);
        EXPECT_NEAR(hand->position().x, (from.x + to.x) / 2, 1e-2);
        EXPECT_NEAR(hand->position().y, (from.y + to.y) / 2, 1e-2);
        // Halfway from 0.5 to 1.2: 0.5 + 0.7 / 2 = 0.85.
        EXPECT_NEAR(hand->scaleX(), 0.85f, 1e-3);
        step(29);
        EXPECT_NEAR(hand->position().x, to.x - (to.x - from.x) / 60, 1e-2);
        EXPECT_NEAR(hand->scaleX(), 1.2f - 0.7f / 60, 1e-3);
        step(1);  // at the end marker at full size, and back to the start in the same frame
        EXPECT_NEAR(hand->position().x, from.x, 1e-3);
        EXPECT_NEAR(hand->position().y, from.y, 1e-3);
        EXPECT_FLOAT_EQ(hand->scaleX(), 0.5f);
    }
}

TEST_F(UserExperienceTest, NothingInTheOverlayCapturesATouch) {
    for (int gameType : {kTapping, kWave}) {
        SCOPED_TRACE(gameType);
        startGame(gameType);
        UserExperience* ue = overlay();
        std::vector<std::string> buttons;
        collectButtons(ue, buttons);
        EXPECT_TRUE(buttons.empty());
        // A finger right on the hand and on the hint text reaches the game, which takes the
        // overlay away at the touch's end.
        const vq::Vec2 onHand = centreOf(ue->getHandNode());
        // The wave game gets a drag of 120 units from the hand, the tapping game a plain tap.
        if (gameType == kWave) {
            platform->touch(vq::TouchPhase::Began, onHand);
            platform->touch(vq::TouchPhase::Moved, onHand + vq::Vec2{0, 120});
            platform->touch(vq::TouchPhase::Ended, onHand + vq::Vec2{0, 120});
        } else {
            tapAt(onHand);
        }
        EXPECT_EQ(scene->getUserExperience(), nullptr);
        EXPECT_EQ(clicks(), 0);
        restart();
    }
}

}  // namespace
