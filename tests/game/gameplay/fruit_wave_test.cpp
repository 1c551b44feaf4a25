#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "gameplay_fixture.h"
#include "vq/streak.h"

namespace {

using gametest::GameplayFixture;

constexpr float kBorderY = 200;              // the layout's touch border
constexpr vq::Vec2 kPress{240, 100};         // below the border, far from every fruit
constexpr int kFlightFrames = 120;           // 2.0 s
constexpr int kKnifeFrames = 30;             // 0.5 s

class FruitWaveTest : public GameplayFixture {
protected:
    FruitWaveMode& wave() { return scene->getFruitWave(); }
    std::vector<core::FruitContainer>& fruits() { return scene->getFruits(); }

    // A release at the press point: the knife stays put for its flight and vanishes, cutting
    // nothing, but the game counts as started.
    void throwOnce() {
        tap(kPress);
        step(kKnifeFrames + 1);
        ASSERT_TRUE(wave().isStarted());
        ASSERT_FALSE(wave().getKnife()->isVisible());
    }

    // Steps until the current fruits have landed and the next wave is up.
    void waitForNextWave() {
        const int tag = fruits().empty() ? -1 : fruits().back().getTagCount();
        for (int i = 0; i < kFlightFrames + 2; ++i) {
            step();
            if (!fruits().empty() && fruits().back().getTagCount() != tag) return;
            if (scene->getGameOverPopup()) return;
        }
    }

    int spawnPointOf(vq::Vec2 at) const {
        const auto& points = scene->getSpawnPoints();
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (points[i] == at) return static_cast<int>(i) + 1;
        }
        return 0;
    }

    std::vector<vq::Sprite*> marks() { return spritesOf(scene->getWaveLayer(), "knifeX.png"); }
};

TEST_F(FruitWaveTest, PreparationReadsTheLayoutAndLaunchesTheFirstWave) {
    ASSERT_NE(start(kWave), nullptr);
    EXPECT_FALSE(scene->getTappingLayer()->isVisible());
    EXPECT_TRUE(scene->getWaveLayer()->isVisible());
    ASSERT_EQ(scene->getSpawnPoints().size(), 8u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(scene->getSpawnPoints()[i].x, 0) << i;
    for (int i = 4; i < 8; ++i) EXPECT_EQ(scene->getSpawnPoints()[i].x, 480) << i;
    for (const vq::Vec2& p : scene->getSpawnPoints()) {
        EXPECT_GT(p.y - 110, kBorderY) << "a fruit would pass within reach of a mere press";
        EXPECT_LT(p.y + 89 + 55, 740) << "a fruit would fly behind the score board";
    }
    EXPECT_EQ(wave().getTouchBorder().y, kBorderY);
    ASSERT_EQ(wave().getMissIcons().size(), 3u);
    for (vq::Node* icon : wave().getMissIcons()) {
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->isVisible());
    }
    EXPECT_FALSE(wave().getKnife()->isVisible());
    EXPECT_FALSE(wave().getTrail()->isVisible());
    EXPECT_EQ(wave().getWavePattern().size(), 38u);
    ASSERT_EQ(fruits().size(), 1u);
    EXPECT_EQ(wave().getPatternIndex(), 1);
}

TEST_F(FruitWaveTest, ThePatternHasFifteenLeftsFifteenRightsAndEightPairs) {
    ASSERT_NE(start(kWave), nullptr);
    std::map<core::SpawnFruitFrom, int> counts;
    for (core::SpawnFruitFrom s : wave().getWavePattern()) ++counts[s];
    EXPECT_EQ(counts[core::SPAWN_FROM_LEFT], 15);
    EXPECT_EQ(counts[core::SPAWN_FROM_RIGHT], 15);
    EXPECT_EQ(counts[core::SPAWN_FROM_BOTH], 8);
}

TEST_F(FruitWaveTest, FirstWavesComeFromPointsOneFiveTwoSixThreeSevenThenFourAndEight) {
    ASSERT_NE(start(kWave), nullptr);
    const std::vector<std::vector<int>> expected = {{1}, {5}, {2}, {6}, {3}, {7}, {4, 8}, {1}};
    for (std::size_t w = 0; w < expected.size(); ++w) {
        SCOPED_TRACE(w);
        ASSERT_EQ(fruits().size(), expected[w].size());
        for (std::size_t f = 0; f < fruits().size(); ++f) {
            // Seen in the frame the wave spawned: not moved yet.
            EXPECT_EQ(spawnPointOf(fruits()[f].getSprite()->position()), expected[w][f]);
            EXPECT_EQ(fruits()[f].getSprite()->parent(), scene->getWaveLayer());
        }
        if (w == 6) {
            // Cut one of the pair: the next wave waits for the other.
            down(kPress);
            pin(fruits()[0], kPress);
            step();
            ASSERT_EQ(fruits().size(), 1u);
            EXPECT_EQ(data().getCurrentGameScore(), 1);
            step(kFlightFrames - 5);
            EXPECT_EQ(fruits().size(), 1u);
            EXPECT_EQ(spawnPointOf(vq::Vec2(480, fruits()[0].getSprite()->position().y)), 0);
        }
        waitForNextWave();
    }
}

TEST_F(FruitWaveTest, AFlightIsATwoSecondCurveToTheOtherEdgeWithTwoClockwiseTurns) {
    ASSERT_NE(start(kWave), nullptr);
    vq::Sprite* fruit = fruits()[0].getSprite();
    const vq::Vec2 from = fruit->position();
    step(80);  // two thirds: the highest point
    EXPECT_NEAR(fruit->position().y, from.y + 200 * 4.0 / 9.0, 0.05);
    EXPECT_NEAR(fruit->rotation(), 480, 0.05);
    step(kFlightFrames - 81);  // one frame before landing
    const double t = 119.0 / 120, u = 1 - t;
    EXPECT_NEAR(fruit->position().x, 3 * u * t * t * 240 + t * t * t * 480, 0.05);
    EXPECT_NEAR(fruit->position().y, from.y + 3 * u * t * t * 200, 0.05);
}

TEST_F(FruitWaveTest, BeforeTheFirstThrowLostFruitsShowTheMarkButCostNothing) {
    ASSERT_NE(start(kWave), nullptr);
    for (int lost = 0; lost < 5; ++lost) waitForNextWave();
    EXPECT_EQ(data().getFruitMisCount(), 0);
    EXPECT_FALSE(data().isGameOver());
    for (vq::Node* icon : wave().getMissIcons()) EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(scene->getGameOverPopup(), nullptr);
}

TEST_F(FruitWaveTest, TheMarkFlashesAtTheEdgeTheFruitLeftBy) {
    ASSERT_NE(start(kWave), nullptr);
    // Wave 1 goes left to right and leaves by the right edge.
    const float y1 = fruits()[0].getSprite()->position().y;
    waitForNextWave();
    ASSERT_EQ(marks().size(), 1u);
    EXPECT_EQ(marks()[0]->position(), vq::Vec2(460, y1));
    EXPECT_EQ(marks()[0]->zOrder(), 3);
    // Wave 2 leaves by the left edge.
    const float y2 = fruits()[0].getSprite()->position().y;
    step(24);  // 0.2 s up, 0.2 s down: the first mark is gone after 0.4 s
    EXPECT_TRUE(marks().empty());
    waitForNextWave();
    ASSERT_EQ(marks().size(), 1u);
    EXPECT_EQ(marks()[0]->position(), vq::Vec2(20, y2));
    step(12);
    EXPECT_NEAR(marks()[0]->scale(), 1.2, 0.01);
    step(12);
    EXPECT_TRUE(marks().empty());
}

TEST_F(FruitWaveTest, AfterTheFirstThrowThreeLossesHideTheIconsAndTheFourthEndsTheGame) {
    ASSERT_NE(start(kWave), nullptr);
    throwOnce();
    const auto& icons = wave().getMissIcons();
    for (int lost = 1; lost <= 3; ++lost) {
        SCOPED_TRACE(lost);
        waitForNextWave();
        EXPECT_EQ(data().getFruitMisCount(), lost);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(icons[i]->isVisible(), i >= lost) << i;
        EXPECT_FALSE(data().isGameOver());
        EXPECT_EQ(scene->getGameOverPopup(), nullptr);
    }
    data().updateCurrGameScore(3);  // something to add to the stored total
    vq::RefPtr<vq::Sprite> last = fruits()[0].getSprite();
    waitForNextWave();
    EXPECT_EQ(data().getFruitMisCount(), 4);
    EXPECT_TRUE(data().isGameOver());
    ASSERT_NE(scene->getGameOverPopup(), nullptr);
    EXPECT_EQ(scene->getGameOverPopup()->zOrder(), 5);
    EXPECT_EQ(data().getTotalFruitSmashCount(), 3);
    EXPECT_EQ(data().getHighscore(), 3);
    EXPECT_TRUE(data().isHighscore());
    // The last fruit stays where it landed, and no new wave comes.
    ASSERT_EQ(fruits().size(), 1u);
    EXPECT_EQ(fruits()[0].getSprite(), last.get());
    EXPECT_EQ(last->parent(), scene->getWaveLayer());
    step(kFlightFrames * 2);
    EXPECT_EQ(fruits().size(), 1u);
    EXPECT_EQ(fruits()[0].getSprite(), last.get());
}

TEST_F(FruitWaveTest, WhileThePausePopupIsOpenALandingFruitGoesWithItsMarkButCostsNoIcon) {
    ASSERT_NE(start(kWave), nullptr);
    throwOnce();
    platform->key(vq::KeyCode::Back);
    ASSERT_TRUE(Marvok::Config::isPausePopupEneabled);
    waitForNextWave();
    EXPECT_EQ(marks().size(), 1u);
    EXPECT_EQ(data().getFruitMisCount(), 0);
    for (vq::Node* icon : wave().getMissIcons()) EXPECT_TRUE(icon->isVisible());
    platform->key(vq::KeyCode::Back);
    waitForNextWave();
    EXPECT_EQ(data().getFruitMisCount(), 1);
}

TEST_F(FruitWaveTest, APressAboveTheBorderShowsNoKnifeAndItsDragOrReleaseDoesNothing) {
    ASSERT_NE(start(kWave), nullptr);
    down({240, kBorderY + 1});
    EXPECT_FALSE(wave().getKnife()->isVisible());
    move({240, kBorderY + 200});
    up({240, kBorderY + 200});
    EXPECT_FALSE(wave().getKnife()->isVisible());
    EXPECT_FALSE(wave().isStarted());
    EXPECT_EQ(playsOf("knifeThrow.wav"), 0);

    down({240, kBorderY});  // on the border counts as below it
    EXPECT_TRUE(wave().getKnife()->isVisible());
    EXPECT_EQ(wave().getKnife()->position(), vq::Vec2(240, kBorderY));
    EXPECT_EQ(wave().getKnifeRect(), wave().getKnife()->boundingBox());
}

TEST_F(FruitWaveTest, ADragOfExactlyFiftyUnitsDoesNotThrowOneOfMoreDoes) {
    ASSERT_NE(start(kWave), nullptr);
    down(kPress);
    ASSERT_TRUE(wave().getKnife()->isVisible());
    move(kPress + vq::Vec2(30, 40));  // 50 exactly
    EXPECT_FALSE(wave().isKnifeThrown());
    EXPECT_EQ(wave().getKnife()->numberOfRunningActions(), 0u);
    EXPECT_EQ(wave().getKnife()->position(), kPress);  // the knife does not follow the finger
    move(kPress + vq::Vec2(30, 40.5f));
    EXPECT_TRUE(wave().isKnifeThrown());
    EXPECT_TRUE(wave().isStarted());
    EXPECT_TRUE(wave().getTrail()->isVisible());
    EXPECT_EQ(playsOf("knifeThrow.wav"), 1);
    // Further moves and the release do not throw again.
    move(kPress + vq::Vec2(100, 100));
    up(kPress + vq::Vec2(100, 100));
    EXPECT_EQ(playsOf("knifeThrow.wav"), 1);

    // It flies 1000 units that way in 0.5 s, then vanishes; a miss costs nothing.
    const vq::Vec2 d = vq::Vec2(30, 40.5f).normalized();
    step(kKnifeFrames - 1);
    const vq::Vec2 end = kPress + d * 1000;
    EXPECT_NEAR(wave().getKnife()->position().x, kPress.x + (end.x - kPress.x) * 29 / 30, 0.05);
    EXPECT_TRUE(wave().getKnife()->isVisible());
    step();
    EXPECT_FALSE(wave().getKnife()->isVisible());
    EXPECT_FALSE(wave().getTrail()->isVisible());
    EXPECT_EQ(wave().getKnifeRect(), vq::Rect::zero());
    EXPECT_EQ(data().getFruitMisCount(), 0);
}

TEST_F(FruitWaveTest, AReleaseAtThePressPointLeavesTheKnifeThereForHalfASecond) {
    ASSERT_NE(start(kWave), nullptr);
    tap(kPress);
    EXPECT_TRUE(wave().isKnifeThrown());
    step(kKnifeFrames - 1);
    EXPECT_TRUE(wave().getKnife()->isVisible());
    EXPECT_EQ(wave().getKnife()->position(), kPress);
    EXPECT_EQ(wave().getKnife()->rotation(), 0);
    step();
    EXPECT_FALSE(wave().getKnife()->isVisible());
    // A new press is accepted once the knife is gone, not while it is shown.
    down(kPress + vq::Vec2(10, 0));
    EXPECT_EQ(wave().getKnife()->position(), kPress + vq::Vec2(10, 0));
    down(kPress + vq::Vec2(50, 0));
    EXPECT_EQ(wave().getKnife()->position(), kPress + vq::Vec2(10, 0));
}

TEST_F(FruitWaveTest, StraightKnivesPointAlongTheirFlightSpinningKnivesTurnTwice) {
    struct Case { core::KnifeType knife; vq::Vec2 release; float rotation; };
    const Case cases[] = {
        {core::KNIFE_NORMAL, {0, 60}, 0},       // straight up
        {core::KNIFE_NORMAL, {60, 60}, 45},     // upper right
        {core::KNIFE_MILITARY, {-60, 0}, -90},  // to the left
        {core::KNIFE_MILITARY, {0, -60}, 180},  // straight down
        {core::KNIFE_NORMAL, {0, 0}, 0},        // released where pressed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.knife << " (" << c.release.x << ", " << c.release.y << ")");
        ASSERT_NE(start(kWave, c.knife), nullptr);
        down(kPress);
        up(kPress + c.release);
        EXPECT_NEAR(std::fmod(wave().getKnife()->rotation() + 360, 360), std::fmod(c.rotation + 360, 360), 1e-3);
        step(15);
        EXPECT_NEAR(std::fmod(wave().getKnife()->rotation() + 360, 360), std::fmod(c.rotation + 360, 360), 1e-3);
        vq::Director::instance().reset();
        vq::autorelease_pool::drain();
    }
    for (core::KnifeType knife : {core::KNIFE_KITCHEN, core::KNIFE_PROFESSIONAL, core::KNIFE_CURVE}) {
        SCOPED_TRACE(knife);
        ASSERT_NE(start(kWave, knife), nullptr);
        down(kPress);
        up(kPress + vq::Vec2(60, 60));
        EXPECT_EQ(wave().getKnife()->rotation(), 0);
        step(15);
        EXPECT_NEAR(wave().getKnife()->rotation(), 360, 0.01);  // half of two clockwise turns
        step(14);
        EXPECT_NEAR(wave().getKnife()->rotation(), 720 * 29 / 30.0, 0.01);
        vq::Director::instance().reset();
        vq::autorelease_pool::drain();
    }
}

TEST_F(FruitWaveTest, AKnifeCutsTheFirstFruitItMeetsAndVanishesAtOnce) {
    ASSERT_NE(start(kWave), nullptr);
    while (fruits().size() < 2) waitForNextWave();  // the first pair
    down(kPress);
    up(kPress + vq::Vec2(0, 60));
    pin(fruits()[0], kPress + vq::Vec2(0, 150));
    pin(fruits()[1], kPress + vq::Vec2(0, 200));  // also in the way, behind the first
    step(4);
    EXPECT_EQ(data().getCurrentGameScore(), 1);
    EXPECT_EQ(scene->getScoreLabel()->text(), "1");
    EXPECT_FALSE(wave().getKnife()->isVisible());
    ASSERT_EQ(fruits().size(), 1u);
    step(10);
    EXPECT_EQ(data().getCurrentGameScore(), 1);  // the throw ended at its first cut
}

// Between the game over and a continue nothing happens on the playfield: the knife on its way
// to a fruit is gone, fruits that land cost nothing, an empty playfield gets no wave. The score
// recorded at the game over is the score shown.
TEST_F(FruitWaveTest, FromTheFourthLossUntilAContinueNothingScoresCountsOrSpawns) {
    ASSERT_NE(start(kWave), nullptr);
    throwOnce();
    for (int lost = 1; lost <= 3; ++lost) waitForNextWave();
    ASSERT_EQ(data().getFruitMisCount(), 3);
    ASSERT_EQ(fruits().size(), 1u);  // a single fruit, just launched: the fourth loss
    step(kFlightFrames - 8);
    wave().spawnFromRight(1);  // a fruit pinned high up, the knife's target
    pin(fruits()[1], {240, 700});
    wave().spawnFromRight(1);  // and one that lands after the game over
    down(kPress);
    up(kPress + vq::Vec2(0, 60));  // straight up: the target in about 17 frames
    ASSERT_TRUE(wave().isKnifeThrown());
    for (int i = 0; i < 12 && !scene->getGameOverPopup(); ++i) step();
    ASSERT_NE(scene->getGameOverPopup(), nullptr);
    EXPECT_FALSE(wave().getKnife()->isVisible());
    EXPECT_FALSE(wave().getTrail()->isVisible());

    step(kFlightFrames + 10);
    EXPECT_EQ(data().getCurrentGameScore(), 0);
    EXPECT_EQ(scene->getScoreLabel()->text(), "0");
    EXPECT_EQ(data().getHighscore(), 0);
    EXPECT_EQ(data().getFruitMisCount(), 4);
    EXPECT_EQ(fruits().size(), 3u);  // the fourth loss where it landed, the target, the late one
    wave().resetFruitSprites();
    step(3);
    EXPECT_TRUE(fruits().empty());

    askForVideo();
    rewardedVideoEnds(true);
    EXPECT_EQ(fruits().size(), 1u);  // play goes on
    waitForNextWave();
    EXPECT_EQ(data().getFruitMisCount(), 1);
}

// The knife under a finger goes when that touch can no longer end as a throw (a popup opened,
// the game ended); the next press starts afresh where it is.
TEST_F(FruitWaveTest, AKnifeUnderTheFingerGoesWhenItsTouchCanNoLongerEnd) {
    ASSERT_NE(start(kWave), nullptr);
    const vq::Vec2 elsewhere{100, 150};
    down(kPress);
    ASSERT_TRUE(wave().getKnife()->isVisible());
    platform->key(vq::KeyCode::Back);  // pause with the finger down
    EXPECT_FALSE(wave().getKnife()->isVisible());
    up(kPress);
    platform->key(vq::KeyCode::Back);
    up(kPress + vq::Vec2(0, 60));  // a release whose press came before the pause
    EXPECT_FALSE(wave().getKnife()->isVisible());
    EXPECT_FALSE(wave().isStarted());
    EXPECT_EQ(playsOf("knifeThrow.wav"), 0);
    down(elsewhere);
    ASSERT_TRUE(wave().getKnife()->isVisible());
    EXPECT_EQ(wave().getKnife()->position(), elsewhere);
    up(elsewhere + vq::Vec2(0, 60));
    EXPECT_TRUE(wave().isKnifeThrown());
    EXPECT_EQ(playsOf("knifeThrow.wav"), 1);
    step(kKnifeFrames + 1);

    // The game ends with the finger down.
    for (int lost = 1; lost <= 3; ++lost) waitForNextWave();
    ASSERT_EQ(data().getFruitMisCount(), 3);
    down(kPress);
    ASSERT_TRUE(wave().getKnife()->isVisible());
    waitForNextWave();
    ASSERT_NE(scene->getGameOverPopup(), nullptr);
    EXPECT_FALSE(wave().getKnife()->isVisible());
    up(kPress + vq::Vec2(0, 60));
    askForVideo();
    rewardedVideoEnds(true);
    ASSERT_EQ(scene->getGameOverPopup(), nullptr);
    up(kPress + vq::Vec2(0, 60));
    EXPECT_FALSE(wave().getKnife()->isVisible());
    down(elsewhere);
    ASSERT_TRUE(wave().getKnife()->isVisible());
    EXPECT_EQ(wave().getKnife()->position(), elsewhere);
    EXPECT_EQ(playsOf("knifeThrow.wav"), 1);
}

// (0, 0) is a point like any other: a press and release there throw the knife, which then goes.
TEST_F(FruitWaveTest, APressAndReleaseAtTheOriginThrowsTheKnifeLikeAnywhereElse) {
    ASSERT_NE(start(kWave), nullptr);
    down({0, 0});
    ASSERT_TRUE(wave().getKnife()->isVisible());
    up({0, 0});
    EXPECT_TRUE(wave().isKnifeThrown());
    EXPECT_EQ(playsOf("knifeThrow.wav"), 1);
    step(kKnifeFrames + 1);
    EXPECT_FALSE(wave().getKnife()->isVisible());
    down(kPress);
    EXPECT_EQ(wave().getKnife()->position(), kPress);
}

// The pass stops as soon as no knife is in play, so the empty rectangle at the origin cuts
// nothing even when a fruit's box covers that corner.
TEST_F(FruitWaveTest, AfterACutNoFruitIsCutByTheMissingKnife) {
    ASSERT_NE(start(kWave), nullptr);
    wave().spawnFromLeft(2);  // three fruits in the air
    ASSERT_EQ(fruits().size(), 3u);
    down(kPress);
    pin(fruits()[0], kPress);
    pin(fruits()[1], {400, 600});
    pin(fruits()[2], {0, 0});
    step();
    EXPECT_EQ(data().getCurrentGameScore(), 1);
    EXPECT_EQ(fruits().size(), 2u);
    step(3);
    EXPECT_EQ(data().getCurrentGameScore(), 1);
    EXPECT_EQ(fruits().size(), 2u);
}

}  // namespace
