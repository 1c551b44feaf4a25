#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/AppEntry.h"
#include "gameplay_fixture.h"
#include "vq/streak.h"

namespace {

using gametest::GameplayFixture;

// The layout's tapping nodes.
constexpr vq::Vec2 kSpawnPoint{60, 340};
constexpr float kSpawnEndX = 420;
constexpr vq::Vec2 kKnifeRest{240, 130};
constexpr vq::Vec2 kAnywhere{240, 300};  // a tap away from the pause button

// 0.5 s flight + 0.1 s pause: the reset runs in the 36th frame after the tap.
constexpr int kThrowFrames = 36;

class TappingGameTest : public GameplayFixture {
protected:
    core::FruitContainer& fruit() { return scene->getFruits()[0]; }
};

TEST_F(TappingGameTest, PreparationBuildsThreeRowsOneFruitAndTheKnifeAtRest) {
    ASSERT_NE(start(kTapping), nullptr);
    TappingGame& game = scene->getTappingGame();

    ASSERT_EQ(scene->getSpawnPoints().size(), 3u);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(scene->getSpawnPoints()[row], vq::Vec2(kSpawnPoint.x, kSpawnPoint.y + 100 * row));
    }
    ASSERT_EQ(scene->getFruits().size(), 3u);
    EXPECT_TRUE(scene->getFruits()[0].isActive);
    EXPECT_FALSE(scene->getFruits()[1].isActive);
    EXPECT_FALSE(scene->getFruits()[2].isActive);
    EXPECT_EQ(fruit().getSprite()->parent(), scene->getTappingLayer());
    EXPECT_EQ(fruit().getSprite()->zOrder(), 3);

    ASSERT_NE(game.getKnife(), nullptr);
    EXPECT_EQ(game.getKnife()->position(), kKnifeRest);
    EXPECT_EQ(game.getKnife()->picture(), "normalKnife.png");
    EXPECT_EQ(game.getKnife()->zOrder(), 2);
    EXPECT_EQ(game.getTrail()->parent(), scene->getTappingLayer());
    EXPECT_EQ(game.getSpawnEnd().x, kSpawnEndX);
    // The knife at rest must not touch the lowest row, or fruits would be cut without a throw.
    vq::Rect lowest = fruit().getSprite()->boundingBox();
    lowest.origin.x = kKnifeRest.x - lowest.size.width / 2;
    EXPECT_FALSE(game.getKnifeRect().intersects(lowest));
}

TEST_F(TappingGameTest, TheFirstSixFruitsTakeTheRowsInTurnStartingOnAlternateSides) {
    ASSERT_NE(start(kTapping), nullptr);
    struct Expected { int row; bool fromSpawnPoint; };
    const Expected expected[] = {{0, true}, {1, false}, {2, true}, {0, false}, {1, true}, {2, false}};

    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) scene->getTappingGame().spawnFruits(0);  // as after a cut of record 0
        const float y = kSpawnPoint.y + 100 * expected[i].row;
        const float startX = expected[i].fromSpawnPoint ? kSpawnPoint.x : kSpawnEndX;
        const float farX = expected[i].fromSpawnPoint ? kSpawnEndX : kSpawnPoint.x;
        EXPECT_EQ(fruit().getSprite()->position(), vq::Vec2(startX, y));
        EXPECT_EQ(fruit().getTargetPosition(), vq::Vec2(farX, y));
    }
    // Re-spawning replaced the sprite: only one fruit is in the layer.
    int fruitsInLayer = 0;
    for (vq::Node* child : scene->getTappingLayer()->children()) fruitsInLayer += child->zOrder() == 3;
    EXPECT_EQ(fruitsInLayer, 1);
}

TEST_F(TappingGameTest, LegDurationIsOneSecondUpToScoreFourThenDrawnFromFasterRanges) {
    ASSERT_NE(start(kTapping), nullptr);
    struct Case { int score; float low, high; };  // high exclusive; low == high: exactly
    const Case cases[] = {{0, 1.0f, 1.0f},  {4, 1.0f, 1.0f},  {5, 0.8f, 1.2f}, {19, 0.8f, 1.2f},
                          {20, 0.7f, 1.0f}, {44, 0.7f, 1.0f}, {45, 0.5f, 0.8f}, {300, 0.5f, 0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        data().resetVars();
        data().updateCurrGameScore(c.score);
        std::set<float> seen;
        for (int i = 0; i < 50; ++i) {
            const float d = scene->getTappingGame().getFruitMoveSpeed();
            seen.insert(d);
            if (c.low == c.high) {
                EXPECT_EQ(d, c.low);
            } else {
                EXPECT_GE(d, c.low);
                EXPECT_LT(d, c.high);
            }
        }
        if (c.low != c.high) {
            EXPECT_GT(seen.size(), 10u);  // really drawn, not fixed
        }
    }
}

TEST_F(TappingGameTest, AtScoreFourAFruitSlidesOneSecondEachWayTurningAQuarterPerLeg) {
    ASSERT_NE(start(kTapping), nullptr);
    data().updateCurrGameScore(4);
    scene->getTappingGame().spawnFruits(0);  // row 1, from the spawn end, at the score-4 pace
    vq::Sprite* sprite = fruit().getSprite();
    const vq::Vec2 from = sprite->position();
    const vq::Vec2 to = fruit().getTargetPosition();

    step(30);
    EXPECT_NEAR(sprite->position().x, (from.x + to.x) / 2, 0.01);
    EXPECT_NEAR(sprite->rotation(), 45, 0.01);
    step(30);
    EXPECT_NEAR(sprite->position().x, to.x, 0.01);
    EXPECT_NEAR(sprite->rotation(), 90, 0.01);
    step(60);
    EXPECT_NEAR(sprite->position().x, from.x, 0.01);
    EXPECT_NEAR(sprite->rotation(), 180, 0.01);
    EXPECT_EQ(sprite->position().y, from.y);
}

TEST_F(TappingGameTest, AThrowThatCutsNothingOpensTheGameOverPopupAfterSixTenthsOfASecond) {
    ASSERT_NE(start(kTapping), nullptr);
    pin(fruit(), kSpawnPoint);  // far from the knife's line
    step();
    tap(kAnywhere);
    EXPECT_TRUE(scene->getTappingGame().knifeThrown);
    EXPECT_EQ(playsOf("knifeThrow.wav"), 1);

    step(15);  // half-way up: straight up by the visible height over 0.5 s
    EXPECT_NEAR(scene->getTappingGame().getKnife()->position().y, kKnifeRest.y + 400, 0.01);
    EXPECT_EQ(scene->getTappingGame().getKnife()->position().x, kKnifeRest.x);
    EXPECT_TRUE(scene->getTappingGame().getTrail()->isVisible());
    step(kThrowFrames - 16);
    EXPECT_EQ(data().getKnifeMissCount(), 0);
    EXPECT_EQ(scene->getGameOverPopup(), nullptr);
    // At the end of its flight, waiting to come back, the knife is out of sight even where the
    // screen shows the board beyond the design area.
    EXPECT_FALSE(scene->getTappingGame().getKnife()->isVisible());

    step();
    EXPECT_TRUE(scene->getTappingGame().getKnife()->isVisible());
    EXPECT_EQ(data().getKnifeMissCount(), 1);
    ASSERT_NE(scene->getGameOverPopup(), nullptr);
    EXPECT_EQ(scene->getGameOverPopup()->parent(), scene);
    EXPECT_EQ(scene->getGameOverPopup()->zOrder(), 5);
    EXPECT_EQ(scene->getTappingGame().getKnife()->position(), kKnifeRest);
    EXPECT_FALSE(scene->getTappingGame().getTrail()->isVisible());
    EXPECT_FALSE(scene->getTappingGame().knifeThrown);
    EXPECT_EQ(scene->getScoreLabel()->text(), "0");  // the layout's text, unchanged

    // One popup only, however many collision passes follow.
    vq::Scene* popup = scene->getGameOverPopup();
    step(10);
    EXPECT_EQ(scene->getGameOverPopup(), popup);
    int popups = 0;
    for (vq::Node* child : scene->children()) popups += child->zOrder() == 5;
    EXPECT_EQ(popups, 1);
}

struct MissSignCase {
    const char* name;
    bool inTheKnifesWay;  // the fruit is pinned where the knife cuts it
    bool paused;          // the pause popup opens during the throw
    bool shown;
};

class TappingMissSignTest : public TappingGameTest, public ::testing::WithParamInterface<MissSignCase> {};

// A throw that can no longer cut anything shows it while it flies: once the knife is above the
// fruit's reach it turns red and a red X pops near the top, where the knife is about to leave.
// The game over card still opens in the 36th frame, and the knife comes back in its own colour.
TEST_P(TappingMissSignTest, AMissShowsOnTheKnifeWhileItFliesAndTheCardOpensOnTime) {
    const MissSignCase& c = GetParam();
    ASSERT_NE(start(kTapping), nullptr);
    pin(fruit(), c.inTheKnifesWay ? vq::Vec2{kKnifeRest.x, kSpawnPoint.y} : kSpawnPoint);
    step();
    tap(kAnywhere);
    if (c.paused) platform->key(vq::KeyCode::Back);
    TappingGame& game = scene->getTappingGame();
    int tintedAt = 0, markedAt = 0;
    for (int frame = 1; frame < kThrowFrames; ++frame) {
        step();
        if (!tintedAt && game.getKnife()->color() != vq::Color3B::white()) tintedAt = frame;
        if (!markedAt && game.getMissMark()) {
            markedAt = frame;
            EXPECT_EQ(game.getMissMark()->parent(), scene->getTappingLayer());
            EXPECT_EQ(game.getMissMark()->position(), vq::Vec2(kKnifeRest.x, 800 - TappingGame::kMissMarkInset));
        }
        EXPECT_EQ(scene->getGameOverPopup(), nullptr);
    }
    if (c.shown) {
        // Above the fruit's reach (340 + half its diagonal) about 13 frames in.
        EXPECT_GE(tintedAt, 10);
        EXPECT_LE(tintedAt, 16);
        EXPECT_EQ(markedAt, tintedAt);
    } else {
        EXPECT_EQ(tintedAt, 0);
        EXPECT_EQ(markedAt, 0);
    }
    step();
    EXPECT_EQ(scene->getGameOverPopup() != nullptr, c.shown);
    EXPECT_EQ(game.getKnife()->color(), vq::Color3B::white());
    EXPECT_EQ(game.getKnife()->position(), kKnifeRest);
    step(70);  // the X goes by itself
    EXPECT_EQ(game.getMissMark(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Throws, TappingMissSignTest,
                         ::testing::Values(MissSignCase{"Miss", false, false, true},
                                           MissSignCase{"Cut", true, false, false},
                                           MissSignCase{"MissWhilePaused", false, true, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(TappingGameTest, AThrowThatCutsKeepsTheMissCountAndSpawnsInTheNextRowAtOnce) {
    ASSERT_NE(start(kTapping), nullptr);
    pin(fruit(), {kKnifeRest.x, kSpawnPoint.y});
    vq::RefPtr<vq::Sprite> first = fruit().getSprite();  // kept alive to look at it after the cut
    step();
    tap(kAnywhere);

    int framesToCut = 0;
    while (data().getCurrentGameScore() == 0 && framesToCut < kThrowFrames) {
        step();
        ++framesToCut;
    }
    ASSERT_EQ(data().getCurrentGameScore(), 1);
    EXPECT_EQ(scene->getScoreLabel()->text(), "1");
    EXPECT_EQ(first->parent(), nullptr);  // the cut fruit left the layer
    EXPECT_TRUE(fruit().isActive);
    ASSERT_NE(fruit().getSprite(), nullptr);
    EXPECT_EQ(fruit().getSprite()->position().y, kSpawnPoint.y + 100);  // row 1
    EXPECT_EQ(fruit().getSprite()->position().x, kSpawnEndX);
    EXPECT_EQ(playsOf("fruitSlice.wav"), 1);

    step(kThrowFrames - framesToCut + 5);
    EXPECT_EQ(data().getKnifeMissCount(), 0);
    EXPECT_EQ(scene->getGameOverPopup(), nullptr);
    EXPECT_FALSE(scene->getTappingGame().fruitHit);  // consumed by the reset

    // The next throw that cuts nothing is a miss again.
    pin(fruit(), {kSpawnPoint.x, fruit().getSprite()->position().y});
    tap(kAnywhere);
    step(kThrowFrames);
    EXPECT_EQ(data().getKnifeMissCount(), 1);
    EXPECT_NE(scene->getGameOverPopup(), nullptr);
}

TEST_F(TappingGameTest, OneThrowCutsTheFruitAndTheNextOneItMeetsOnTheWayUp) {
    ASSERT_NE(start(kTapping), nullptr);
    pin(fruit(), {kKnifeRest.x, kSpawnPoint.y});
    step();
    tap(kAnywhere);
    while (data().getCurrentGameScore() == 0) step();
    // The new fruit is in row 1; put it in the knife's way, above the knife.
    const float knifeY = scene->getTappingGame().getKnife()->position().y;
    pin(fruit(), {kKnifeRest.x, knifeY + 150});
    step(3);
    EXPECT_EQ(data().getCurrentGameScore(), 2);
    EXPECT_EQ(scene->getScoreLabel()->text(), "2");
    EXPECT_EQ(fruit().getSprite()->position().y, kSpawnPoint.y + 200);  // row 2 now
    step(kThrowFrames);
    EXPECT_EQ(data().getKnifeMissCount(), 0);
    EXPECT_EQ(playsOf("fruitSlice.wav"), 2);
    EXPECT_EQ(playsOf("knifeThrow.wav"), 1);
}

TEST_F(TappingGameTest, AThrowEndingWhileThePausePopupIsOpenIsNoMiss) {
    ASSERT_NE(start(kTapping), nullptr);
    pin(fruit(), kSpawnPoint);
    step();
    tap(kAnywhere);
    step(5);
    platform->key(vq::KeyCode::Back);  // pause
    ASSERT_NE(scene->getPausePopup(), nullptr);
    EXPECT_TRUE(Marvok::Config::isPausePopupEneabled);
    step(kThrowFrames);
    EXPECT_EQ(data().getKnifeMissCount(), 0);
    EXPECT_EQ(scene->getGameOverPopup(), nullptr);
    EXPECT_EQ(scene->getTappingGame().getKnife()->position(), kKnifeRest);
}

TEST_F(TappingGameTest, TouchesDuringAThrowOrAPauseThrowNothingATouchAtTheOriginThrows) {
    ASSERT_NE(start(kTapping), nullptr);
    pin(fruit(), {kKnifeRest.x, kSpawnPoint.y});  // this throw cuts: no game over popup
    step();
    tap(kAnywhere);
    step(10);
    ASSERT_EQ(data().getCurrentGameScore(), 1);
    // A touch that began during the flight: its end after the flight must not throw.
    down(kAnywhere);
    step(kThrowFrames);
    EXPECT_FALSE(scene->getTappingGame().knifeThrown);
    up(kAnywhere);
    EXPECT_FALSE(scene->getTappingGame().knifeThrown);
    EXPECT_EQ(playsOf("knifeThrow.wav"), 1);

    // A touch whose press the pause swallowed: its release after the pause throws nothing, even
    // though an earlier press had been accepted.
    ASSERT_EQ(scene->getGameOverPopup(), nullptr);
    step();
    down(kAnywhere);
    platform->key(vq::KeyCode::Back);
    up(kAnywhere);
    down(kAnywhere);
    platform->key(vq::KeyCode::Back);
    up(kAnywhere);
    EXPECT_FALSE(scene->getTappingGame().knifeThrown);
    EXPECT_EQ(playsOf("knifeThrow.wav"), 1);

    // (0, 0) is a point like any other.
    pin(fruit(), {kKnifeRest.x, kSpawnPoint.y});
    tap({0, 0});
    EXPECT_TRUE(scene->getTappingGame().knifeThrown);
    EXPECT_EQ(playsOf("knifeThrow.wav"), 2);
}

TEST_F(TappingGameTest, KnivesSpinByTypeAndAlwaysComeBackUpright) {
    struct Case { core::KnifeType knife; const char* picture; float halfWay; vq::Color3B trail; };
    const Case cases[] = {
        {core::KNIFE_NORMAL, "normalKnife.png", 0, {255, 255, 255}},
        {core::KNIFE_KITCHEN, "kitchKnife.png", -180, {227, 192, 158}},
        {core::KNIFE_MILITARY, "millitaryKnife.png", -180, {0, 0, 0}},
        {core::KNIFE_PROFESSIONAL, "professionalKnife.png", 180, {172, 223, 255}},
        {core::KNIFE_CURVE, "curveKnife.png", 180, {255, 239, 144}},
        {static_cast<core::KnifeType>(9), "normalKnife.png", 0, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        SCOPED_TRACE(static_cast<int>(c.knife));
        ASSERT_NE(start(kTapping, c.knife), nullptr);
        TappingGame& game = scene->getTappingGame();
        EXPECT_EQ(game.getKnife()->picture(), c.picture);
        EXPECT_EQ(game.getTrail()->color(), c.trail);
        pin(fruit(), kSpawnPoint);
        step();
        tap(kAnywhere);
        step(15);
        EXPECT_NEAR(game.getKnife()->rotation(), c.halfWay, 0.01);
        step(kThrowFrames - 15);
        EXPECT_EQ(game.getKnife()->rotation(), 0);
        EXPECT_EQ(game.getKnife()->position(), kKnifeRest);
        vq::Director::instance().reset();
        vq::autorelease_pool::drain();
    }
}

// The application goes to the background in the middle of a throw: nothing moves, nothing is
// reset or opened, and after coming back the throw ends on time, counted in frames run.
TEST_F(TappingGameTest, ABackgroundMidThrowFreezesItAndItEndsOnTimeAfterComingBack) {
    ASSERT_NE(start(kTapping), nullptr);
    pin(fruit(), kSpawnPoint);
    step();
    tap(kAnywhere);
    step(12);
    vq::Sprite* knife = scene->getTappingGame().getKnife();
    const vq::Vec2 knifeAt = knife->position();
    const vq::Vec2 fruitAt = fruit().getSprite()->position();

    vq::Application& app = velquarApplication();
    platform->background(app);
    step(300);
    EXPECT_EQ(knife->position(), knifeAt);
    platform->foreground(app);
    EXPECT_EQ(knife->position(), knifeAt);
    EXPECT_EQ(fruit().getSprite()->position(), fruitAt);
    EXPECT_TRUE(scene->getTappingGame().knifeThrown);
    EXPECT_EQ(scene->getPausePopup(), nullptr);
    EXPECT_FALSE(Marvok::Config::isPausePopupEneabled);

    step(kThrowFrames - 13);
    EXPECT_EQ(data().getKnifeMissCount(), 0);
    step();
    EXPECT_EQ(data().getKnifeMissCount(), 1);
    EXPECT_NE(scene->getGameOverPopup(), nullptr);
}

}  // namespace
