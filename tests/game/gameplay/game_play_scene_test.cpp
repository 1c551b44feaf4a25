#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/EventUtils.h"
#include "core/Events.h"
#include "gameplay_fixture.h"
#include "services/playgames/GameServices.h"
#include "vq/label.h"

namespace {

using gametest::GameplayFixture;

constexpr vq::Vec2 kPauseButton{412, 732};
constexpr vq::Vec2 kAnywhere{240, 300};
constexpr vq::Vec2 kCorner{12, 12};      // clear of every popup's buttons
constexpr vq::Vec2 kWavePress{240, 100};
constexpr vq::Vec2 kTapLane{240, 340};   // the tapping knife's line through row 0
constexpr vq::Vec2 kOffLane{60, 340};    // row 0, out of the knife's way
constexpr int kThrowFrames = 36;
constexpr int kFlightFrames = 120;

class GamePlaySceneTest : public GameplayFixture {
protected:
    void SetUp() override {
        GameplayFixture::SetUp();
        playgames::GameServices::setSubmitHook([this](const std::string& name, long score) {
            submissions.emplace_back(name, score);
        });
    }
    void TearDown() override {
        playgames::GameServices::setSubmitHook({});
        GameplayFixture::TearDown();
    }

    int popupChildren() const {
        int n = 0;
        for (vq::Node* child : scene->children()) n += child->zOrder() == GamePlayScene::kPopupZ;
        return n;
    }
    bool isChild(vq::Node* node) const {
        for (vq::Node* child : scene->children()) {
            if (child == node) return true;
        }
        return false;
    }

    // Tapping game: a throw that cuts nothing, and the game over popup it brings.
    void missInTappingGame() {
        pin(scene->getFruits()[0], kOffLane);
        tap(kAnywhere);
        step(kThrowFrames);
        ASSERT_NE(scene->getGameOverPopup(), nullptr);
    }

    void loseOneFruit() {
        tap(kWavePress);
        step(kFlightFrames + 1);
        ASSERT_EQ(data().getFruitMisCount(), 1);
    }
    void pauseAfterALoss() {
        loseOneFruit();
        platform->key(vq::KeyCode::Back);
        ASSERT_NE(scene->getPausePopup(), nullptr);
    }
    void quitToHighscoreAfterAskingForVideo() {
        loseFourFruits();
        askForVideo();
        step(8 * 30);  // the countdown runs out; rematch and quit show
        tapButton(gameOverButton("mainNode/btnQuit"));
        ASSERT_NE(scene->getHighscorePopup(), nullptr);
    }
    void continueOnceThenLoseAgain() {
        loseFourFruits();
        askForVideo();
        rewardedVideoEnds(true);
        ASSERT_EQ(scene->getGameOverPopup(), nullptr);
        for (int i = 0; i < 5 * (kFlightFrames + 1) && !scene->getGameOverPopup(); ++i) step();
        ASSERT_NE(scene->getGameOverPopup(), nullptr);
    }

    // Fruit wave: one throw, then four lost fruits.
    void loseFourFruits() {
        tap(kWavePress);
        for (int i = 0; i < 5 * (kFlightFrames + 1) && !scene->getGameOverPopup(); ++i) step();
        ASSERT_NE(scene->getGameOverPopup(), nullptr);
        ASSERT_EQ(data().getFruitMisCount(), 4);
    }

    // Popups, counters and the playfield: what an unlooked-for answer must leave alone.
    struct Snapshot {
        vq::Scene *pause, *gameOver, *highscore;
        int knifeMisses, fruitMisses, score, patternIndex;
        bool gameOverFlag;
        std::vector<vq::Sprite*> fruits;
        std::vector<bool> icons;
        auto tied() const {
            return std::tie(pause, gameOver, highscore, knifeMisses, fruitMisses, score,
                            patternIndex, gameOverFlag, fruits, icons);
        }
        bool operator==(const Snapshot& o) const { return tied() == o.tied(); }
    };
    Snapshot snapshot() const {
        Snapshot s{scene->getPausePopup(), scene->getGameOverPopup(), scene->getHighscorePopup(),
                   LocalDataSaveManager::getInstance()->getKnifeMissCount(),
                   LocalDataSaveManager::getInstance()->getFruitMisCount(),
                   LocalDataSaveManager::getInstance()->getCurrentGameScore(),
                   scene->getFruitWave().getPatternIndex(),
                   LocalDataSaveManager::getInstance()->isGameOver(), {}, {}};
        for (auto& fruit : scene->getFruits()) s.fruits.push_back(fruit.getSprite());
        for (vq::Node* icon : scene->getFruitWave().getMissIcons()) s.icons.push_back(icon->isVisible());
        return s;
    }
    int screensOf(const std::string& cls) const {
        int n = 0;
        for (vq::Node* child : scene->children()) {
            n += !child->children().empty() && child->children()[0]->customClassName() == cls;
        }
        return n;
    }

    std::vector<std::pair<std::string, long>> submissions;
};

TEST_F(GamePlaySceneTest, EnteringTheStageResetsTheGameAndPreparesOnlyTheChosenMode) {
    for (int type : {kTapping, kWave, 7}) {
        SCOPED_TRACE(type);
        Marvok::Config::isPausePopupEneabled = true;
        data().updateCurrGameScore(5);
        data().updateKnifeMissCount();
        data().updateFruitMissCount();
        data().setGameOver(true);
        ASSERT_NE(start(type), nullptr);

        EXPECT_FALSE(Marvok::Config::isPausePopupEneabled);
        EXPECT_EQ(data().getCurrentGameScore(), 0);
        EXPECT_EQ(data().getKnifeMissCount(), 0);
        EXPECT_EQ(data().getFruitMisCount(), 0);
        EXPECT_FALSE(data().isGameOver());
        const bool tapping = type == kTapping;
        EXPECT_EQ(scene->getTappingLayer()->isVisible(), tapping);
        EXPECT_EQ(scene->getWaveLayer()->isVisible(), !tapping);
        EXPECT_EQ(scene->getTappingLayer()->position(), vq::Vec2());
        EXPECT_EQ(scene->getWaveLayer()->position(), vq::Vec2());
        // Only the chosen mode made its knife.
        EXPECT_EQ(scene->getTappingGame().getKnife() != nullptr, tapping);
        EXPECT_EQ(scene->getFruitWave().getKnife() != nullptr, !tapping);
        EXPECT_EQ(scene->getSpawnPoints().size(), tapping ? 3u : 8u);
        ASSERT_NE(scene->getScoreLabel(), nullptr);
        EXPECT_EQ(scene->getScoreLabel()->text(), "0");
        // The tutorial is up at the start of every game.
        ASSERT_NE(scene->getUserExperience(), nullptr);
        EXPECT_EQ(scene->getUserExperience()->zOrder(), 5);
        EXPECT_TRUE(isChild(scene->getUserExperience()));
        // The per-frame step runs: the first fruit moves.
        const vq::Vec2 before = scene->getFruits()[0].getSprite()->position();
        step(3);
        EXPECT_NE(scene->getFruits()[0].getSprite()->position(), before);
        vq::Director::instance().reset();
        vq::autorelease_pool::drain();
    }
}

TEST_F(GamePlaySceneTest, TheTutorialGoesAtTheFirstAcceptedTouchEndAndNotBefore) {
    ASSERT_NE(start(kTapping), nullptr);
    platform->key(vq::KeyCode::Back);  // pause: touches are ignored
    step(15);                          // its panel has scaled in
    tap(kCorner);
    EXPECT_EQ(playsOf("btnClick.wav"), 0);  // no popup button took the tap either
    EXPECT_NE(scene->getUserExperience(), nullptr);
    EXPECT_FALSE(scene->getTappingGame().knifeThrown);
    platform->key(vq::KeyCode::Back);
    pin(scene->getFruits()[0], kTapLane);
    tap(kAnywhere);
    EXPECT_TRUE(scene->getTappingGame().knifeThrown);
    EXPECT_EQ(scene->getUserExperience(), nullptr);
    EXPECT_EQ(popupChildren(), 0);
    step(kThrowFrames + 1);
    tap(kAnywhere);
    EXPECT_EQ(scene->getUserExperience(), nullptr);

    // In the fruit wave any accepted release removes it, even one the mode ignores.
    vq::Director::instance().reset();
    ASSERT_NE(start(kWave), nullptr);
    tap({240, 600});  // above the border: no knife
    EXPECT_FALSE(scene->getFruitWave().isStarted());
    EXPECT_EQ(scene->getUserExperience(), nullptr);
}

TEST_F(GamePlaySceneTest, PauseButtonAndBackKeyOpenAndCloseThePausePopup) {
    ASSERT_NE(start(kTapping), nullptr);
    tap(kPauseButton);
    ASSERT_NE(scene->getPausePopup(), nullptr);
    EXPECT_TRUE(isChild(scene->getPausePopup()));
    EXPECT_EQ(scene->getPausePopup()->zOrder(), 5);
    EXPECT_TRUE(Marvok::Config::isPausePopupEneabled);
    EXPECT_EQ(playsOf("btnClick.wav"), 1);
    EXPECT_FALSE(scene->getTappingGame().knifeThrown);  // the button kept the touch

    // The pause button is dead while the popup is open: no second popup, no sound.
    vq::Scene* popup = scene->getPausePopup();
    scene->onClick(scene->childByName("btnPause"));
    EXPECT_EQ(scene->getPausePopup(), popup);
    EXPECT_EQ(playsOf("btnClick.wav"), 1);

    platform->key(vq::KeyCode::Back);  // closes at once
    EXPECT_EQ(scene->getPausePopup(), nullptr);
    EXPECT_FALSE(Marvok::Config::isPausePopupEneabled);
    platform->key(vq::KeyCode::Back);  // opens again
    ASSERT_NE(scene->getPausePopup(), nullptr);
    EXPECT_TRUE(Marvok::Config::isPausePopupEneabled);
    EXPECT_EQ(popupChildren(), 2);  // with the tutorial

    // The popup's resume event closes it before the dispatch returns.
    core::EventUtils::dispatchEvent(Events::ON_POPUP_PAUSE_RESUME);
    EXPECT_EQ(scene->getPausePopup(), nullptr);
    EXPECT_FALSE(Marvok::Config::isPausePopupEneabled);
    EXPECT_EQ(popupChildren(), 1);
}

TEST_F(GamePlaySceneTest, WhilePausedFruitsMoveAndAKnifeInFlightStillCutsAndScores) {
    ASSERT_NE(start(kTapping), nullptr);
    pin(scene->getFruits()[0], kOffLane);
    tap(kAnywhere);
    platform->key(vq::KeyCode::Back);
    step(3);
    pin(scene->getFruits()[0], {240, scene->getTappingGame().getKnife()->position().y + 150});
    step(3);
    EXPECT_EQ(data().getCurrentGameScore(), 1);
    EXPECT_EQ(scene->getScoreLabel()->text(), "1");
    const vq::Vec2 before = scene->getFruits()[0].getSprite()->position();
    step(3);
    EXPECT_NE(scene->getFruits()[0].getSprite()->position(), before);
}

// A new score swells for a moment and settles back at its size; writing the same score again
// leaves it still.
TEST_F(GamePlaySceneTest, TheScoreBumpsWhenItChangesAndOnlyThen) {
    ASSERT_NE(start(kTapping), nullptr);
    vq::Label* label = scene->getScoreLabel();
    ASSERT_NE(label, nullptr);
    data().updateCurrGameScore(1);
    scene->updateScore();
    EXPECT_EQ(label->text(), "1");
    step(3);
    EXPECT_GT(label->scale(), 1.1f);
    step(10);  // 0.18 s in all
    EXPECT_FLOAT_EQ(label->scale(), 1.0f);
    scene->updateScore();
    step(3);
    EXPECT_FLOAT_EQ(label->scale(), 1.0f);
}

TEST_F(GamePlaySceneTest, GameOverStoresTheScoreSubmitsTheTotalAndBlocksInput) {
    ASSERT_NE(start(kTapping), nullptr);
    data().updateTotalFruitSmashCount(10);
    data().updateCurrGameScore(4);
    missInTappingGame();
    EXPECT_EQ(data().getTotalFruitSmashCount(), 14);
    EXPECT_EQ(data().getHighscore(), 4);
    EXPECT_TRUE(data().isHighscore());
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0].first, "HIGH_SCORE");
    EXPECT_EQ(submissions[0].second, 14);

    // Touches, the pause button and the back key do nothing now.
    const int clicks = playsOf("btnClick.wav");
    step(15);  // the popup's panel has scaled in
    tap(kCorner);
    EXPECT_FALSE(scene->getTappingGame().knifeThrown);
    scene->onClick(scene->childByName("btnPause"));
    platform->key(vq::KeyCode::Back);
    EXPECT_EQ(scene->getPausePopup(), nullptr);
    EXPECT_EQ(playsOf("btnClick.wav"), clicks);
    step(kThrowFrames);
    EXPECT_EQ(submissions.size(), 1u);  // one game over, one submission
    EXPECT_EQ(data().getKnifeMissCount(), 1);
}

// A second into the game the popups' texts are made, one a frame, so that the game over and
// highscore popups open no font at a new size in the frame they open in.
TEST_F(GamePlaySceneTest, ThePopupsOpenNoFontOnceTheGameHasRunAWhile) {
    ASSERT_NE(start(kTapping), nullptr);
    step(2 * 60);
    const std::size_t fonts = vq::Label::fontsOpened();
    missInTappingGame();
    core::EventUtils::dispatchEvent(Events::ON_SHOW_HIGHSCORE);
    ASSERT_NE(scene->getHighscorePopup(), nullptr);
    EXPECT_EQ(vq::Label::fontsOpened(), fonts);
}

TEST_F(GamePlaySceneTest, TheHighscoreEventOpensTheHighscorePopupAboveTheGameOverPopup) {
    ASSERT_NE(start(kTapping), nullptr);
    missInTappingGame();
    core::EventUtils::dispatchEvent(Events::ON_SHOW_HIGHSCORE);
    ASSERT_NE(scene->getHighscorePopup(), nullptr);
    EXPECT_EQ(scene->getHighscorePopup()->zOrder(), 5);
    EXPECT_NE(scene->getGameOverPopup(), nullptr);
    const auto& children = scene->children();
    auto at = [&](vq::Node* n) { return std::find(children.begin(), children.end(), n) - children.begin(); };
    EXPECT_GT(at(scene->getHighscorePopup()), at(scene->getGameOverPopup()));
    const int clicks = playsOf("btnClick.wav");
    scene->onClick(scene->childByName("btnPause"));
    EXPECT_EQ(playsOf("btnClick.wav"), clicks);
}

TEST_F(GamePlaySceneTest, RewardedContinueInTheTappingGameReplacesTheFruitAndKeepsTheScore) {
    ASSERT_NE(start(kTapping), nullptr);
    data().updateCurrGameScore(2);
    scene->updateScore();
    missInTappingGame();
    vq::RefPtr<vq::Sprite> old = scene->getFruits()[0].getSprite();
    const int rowBefore = scene->getTappingGame().getRowIndex();

    askForVideo();
    rewardedVideoEnds(false);  // a waited-for answer continues whatever the host reports
    EXPECT_EQ(scene->getGameOverPopup(), nullptr);
    EXPECT_EQ(data().getCurrentGameScore(), 2);
    EXPECT_EQ(scene->getScoreLabel()->text(), "2");
    EXPECT_EQ(data().getKnifeMissCount(), 0);
    EXPECT_FALSE(data().isGameOver());
    EXPECT_EQ(old->parent(), nullptr);
    ASSERT_NE(scene->getFruits()[0].getSprite(), nullptr);
    EXPECT_EQ(scene->getFruits()[0].getSprite()->parent(), scene->getTappingLayer());
    EXPECT_EQ(scene->getTappingGame().getRowIndex(), rowBefore % 3 + 1);
    step(5);
    EXPECT_EQ(scene->getGameOverPopup(), nullptr);

    // Play goes on, and the next miss opens a new popup. The total takes only the fruits cut
    // since the first game over: every fruit is counted once.
    EXPECT_EQ(data().getTotalFruitSmashCount(), 2);
    data().updateCurrGameScore(1);
    missInTappingGame();
    ASSERT_EQ(submissions.size(), 2u);
    EXPECT_EQ(data().getTotalFruitSmashCount(), 3);
    EXPECT_EQ(submissions[1].second, 3);
    EXPECT_EQ(data().getHighscore(), 3);
}

TEST_F(GamePlaySceneTest, RewardedContinueInTheFruitWaveClearsThePlayfieldAndRestartsThePattern) {
    ASSERT_NE(start(kWave), nullptr);
    data().updateCurrGameScore(3);
    loseFourFruits();
    ASSERT_FALSE(scene->getFruits().empty());
    vq::RefPtr<vq::Sprite> stayed = scene->getFruits()[0].getSprite();
    const int tagBefore = scene->getFruits().back().getTagCount();

    askForVideo();
    rewardedVideoEnds(true);
    EXPECT_EQ(scene->getGameOverPopup(), nullptr);
    EXPECT_EQ(data().getCurrentGameScore(), 3);
    EXPECT_EQ(data().getFruitMisCount(), 0);
    EXPECT_FALSE(data().isGameOver());
    EXPECT_EQ(stayed->parent(), nullptr);
    for (vq::Node* icon : scene->getFruitWave().getMissIcons()) EXPECT_TRUE(icon->isVisible());
    // A fresh first step of the pattern (one left fruit); tags and spawn points go on.
    ASSERT_EQ(scene->getFruits().size(), 1u);
    EXPECT_EQ(scene->getFruitWave().getPatternIndex(), 1);
    EXPECT_GT(scene->getFruits()[0].getTagCount(), tagBefore);
    EXPECT_EQ(scene->getFruits()[0].getSprite()->position().x, 0);
    EXPECT_TRUE(scene->getFruitWave().isStarted());

    // Losses count again at once (started stays), and the fourth ends the game again.
    for (int i = 0; i < 5 * (kFlightFrames + 1) && !scene->getGameOverPopup(); ++i) step();
    EXPECT_NE(scene->getGameOverPopup(), nullptr);
    EXPECT_EQ(submissions.size(), 2u);
}

// Only a game over popup that asked for the video, with the player still on it, waits for an
// answer. Any other answer changes nothing and says so in one log line.
TEST_F(GamePlaySceneTest, ARewardedAnswerNoGameOverIsWaitingForChangesNothing) {
    struct Case {
        const char* what;
        std::function<void()> reach;
    };
    const Case cases[] = {
        {"mid-game, after a loss", [this] { loseOneFruit(); }},
        {"paused", [this] { pauseAfterALoss(); }},
        {"game over, no video asked", [this] { loseFourFruits(); }},
        {"game over, video asked, then quit to the highscore popup",
         [this] { quitToHighscoreAfterAskingForVideo(); }},
        {"game over, video answered once already", [this] { continueOnceThenLoseAgain(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(start(kWave), nullptr);
        c.reach();
        if (HasFatalFailure()) return;
        step(3);
        const Snapshot before = snapshot();
        const int logged = countLog("rewarded");
        rewardedVideoEnds(true);
        EXPECT_TRUE(snapshot() == before);
        EXPECT_EQ(countLog("rewarded") - logged, 1);
        // Play stays where it was: no knife, no second game over popup.
        tap(kWavePress);
        step(kFlightFrames);
        EXPECT_LE(screensOf("GameOver"), 1);
        EXPECT_EQ(scene->getGameOverPopup(), before.gameOver);
        EXPECT_EQ(scene->getHighscorePopup(), before.highscore);
        vq::Director::instance().reset();
        vq::autorelease_pool::drain();
    }
}

// A broken package: a gameplay layout with nothing but the score. Each missing node is named
// once, the modes run on fall-back positions and nothing crashes.
TEST_F(GamePlaySceneTest, ALayoutWithoutTheModesNodesNamesEachOnceAndStillPlays) {
    writeFile("GamePlayScene.csb",
              R"({"format": "velquar-layout", "version": 1, "root": {"kind": "node", )"
              R"("name": "game", "class": "GamePlayScene", "size": [480, 800], "children": [)"
              R"({"kind": "label", "name": "txtScore", "text": "0", "position": [240, 750]}]}})");
    for (int type : {kTapping, kWave}) {
        SCOPED_TRACE(type);
        logLines.clear();
        ASSERT_NE(start(type), nullptr);
        std::vector<std::string> missing = {"nodeTappingGame", "nodeFruitWave"};
        if (type == kTapping) {
            missing.insert(missing.end(), {"nodeKnifePos", "spawnEnd", "spawnPoinStart"});
        } else {
            missing.insert(missing.end(), {"nodeTouchBorder", "missFruit1", "missFruit3",
                                           "spawnPoint1", "spawnPoint8"});
        }
        for (const std::string& node : missing) {
            EXPECT_EQ(countLog("GamePlayScene.csb: no '" + node + "'") +
                          countLog("GamePlayScene.csb: '" + node + "'"),
                      1)
                << node;
        }
        ASSERT_NE(scene->getTappingLayer(), nullptr);
        ASSERT_NE(scene->getWaveLayer(), nullptr);
        EXPECT_FALSE(scene->getFruits().empty());
        tap({240, 300});
        step(3 * kFlightFrames);
        vq::Director::instance().reset();
        vq::autorelease_pool::drain();
    }
}

}  // namespace
