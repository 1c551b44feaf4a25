#include <gtest/gtest.h>

#include <climits>

#include "../core/game_fixture.h"
#include "services/LocalDataSaveManager.h"
#include "vq/store.h"

namespace {

// Every test starts on a fresh settings file in its own folder, with the game counters and the
// highscore state cleared (the manager is a process-wide singleton).
class LocalDataTest : public gametest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        data = LocalDataSaveManager::getInstance();
        data->resetVars();
        data->setHighscoreBroken(false);
        data->setPrevHighscore(0);
        data->init();
    }
    vq::SettingsStore& store() { return vq::SettingsStore::instance(); }
    LocalDataSaveManager* data = nullptr;
};

TEST_F(LocalDataTest, FreshInstallationReadsTheDefaults) {
    EXPECT_EQ(data->getSelectedKnife(), core::KNIFE_NORMAL);
    EXPECT_TRUE(data->isGameSoundOn());
    EXPECT_TRUE(data->isLocalSoundOn());
    EXPECT_EQ(data->getTotalFruitSmashCount(), 0);
    EXPECT_EQ(data->getHighscore(), 0);
    EXPECT_FALSE(data->isHighscore());
    EXPECT_EQ(data->getPrevHighscore(), 0);
}

TEST_F(LocalDataTest, StoredValuesUseTheirKeysAndTypes) {
    data->saveSelectedKnife(core::KNIFE_PROFESSIONAL);
    data->setGameSound(false);
    data->updateTotalFruitSmashCount(4);
    data->updateHighscore(9);
    EXPECT_EQ(store().getInteger("KEY_SELECTED_KNIFE", -1), 3);
    EXPECT_FALSE(store().getBool("KEY_GAME_SOUND", true));
    EXPECT_EQ(store().getInteger("KEY_TOTAL_FRUIT_SMASH", -1), 4);
    EXPECT_EQ(store().getInteger("KEY_HIGHEST_SCORE", -1), 9);
    EXPECT_FALSE(store().has("KEY_SCREENSHOT_INDEX"));
}

TEST_F(LocalDataTest, ValuesPersistAcrossARestartOfTheStore) {
    data->saveSelectedKnife(core::KNIFE_CURVE);
    data->setGameSound(false);
    data->updateTotalFruitSmashCount(12);
    data->updateHighscore(7);

    store().reload();  // what the next launch sees
    data->init();
    EXPECT_EQ(data->getSelectedKnife(), core::KNIFE_CURVE);
    EXPECT_FALSE(data->isGameSoundOn());
    EXPECT_FALSE(data->isLocalSoundOn());  // init() loads the copy from the store
    EXPECT_EQ(data->getTotalFruitSmashCount(), 12);
    EXPECT_EQ(data->getHighscore(), 7);
}

// Each call here ends a game of its own (resetVars starts the next).
TEST_F(LocalDataTest, UpdateHighscoreOnFreshEqualLowerAndHigherScores) {
    // Fresh: 0 meets the absent highscore of 0.
    data->updateHighscore(0);
    EXPECT_TRUE(data->isHighscore());
    EXPECT_EQ(data->getPrevHighscore(), 0);
    EXPECT_TRUE(store().has("KEY_HIGHEST_SCORE"));
    EXPECT_EQ(data->getHighscore(), 0);

    data->resetVars();
    data->updateHighscore(10);  // higher
    EXPECT_TRUE(data->isHighscore());
    EXPECT_EQ(data->getPrevHighscore(), 0);
    EXPECT_EQ(data->getHighscore(), 10);

    data->resetVars();
    data->updateHighscore(9);  // one less: flag cleared, value and previous unchanged
    EXPECT_FALSE(data->isHighscore());
    EXPECT_EQ(data->getPrevHighscore(), 0);
    EXPECT_EQ(data->getHighscore(), 10);

    data->resetVars();
    data->updateHighscore(10);  // equal counts as broken
    EXPECT_TRUE(data->isHighscore());
    EXPECT_EQ(data->getPrevHighscore(), 10);
    EXPECT_EQ(data->getHighscore(), 10);

    data->resetVars();
    data->updateHighscore(25);
    EXPECT_TRUE(data->isHighscore());
    EXPECT_EQ(data->getPrevHighscore(), 10);
    EXPECT_EQ(data->getHighscore(), 25);
}

TEST_F(LocalDataTest, ToggleGameSoundTwiceReturnsStoreAndCopyToWhereTheyWere) {
    for (bool start : {true, false}) {
        data->setGameSound(start);
        data->toggleGameSound();
        EXPECT_EQ(data->isGameSoundOn(), !start);
        EXPECT_EQ(data->isLocalSoundOn(), !start);
        data->toggleGameSound();
        EXPECT_EQ(data->isGameSoundOn(), start);
        EXPECT_EQ(data->isLocalSoundOn(), start);
    }
}

TEST_F(LocalDataTest, ToggleFollowsTheStoredSettingNotTheCopy) {
    data->setGameSound(true);
    store().setBool("KEY_GAME_SOUND", false);  // the copy still says on
    EXPECT_TRUE(data->isLocalSoundOn());
    data->toggleGameSound();
    EXPECT_TRUE(data->isGameSoundOn());
    EXPECT_TRUE(data->isLocalSoundOn());
}

// A rewarded continue keeps the game going, so a second game over of the same game still has the
// highscore from before the game as its previous one; the next game takes it anew.
TEST_F(LocalDataTest, ThePreviousHighscoreIsTakenOncePerGame) {
    struct Case {
        const char* what;
        int stored;  // -1: fresh installation (the first case only)
        int first, second;  // the scores at the game's two game overs
        int prev, best;
        bool broken;  // by the second
    };
    const Case cases[] = {
        {"both broken, fresh", -1, 3, 4, 0, 4, true},
        {"both broken over 2", 2, 3, 5, 2, 5, true},
        {"first short, second broken", 10, 3, 12, 10, 12, true},
        {"first broken, second short", 2, 6, 5, 2, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored >= 0) store().setInteger("KEY_HIGHEST_SCORE", c.stored);
        data->setPrevHighscore(-1);
        data->resetVars();
        data->updateHighscore(c.first);
        data->updateHighscore(c.second);
        EXPECT_EQ(data->getPrevHighscore(), c.prev);
        EXPECT_EQ(data->getHighscore(), c.best);
        EXPECT_EQ(data->isHighscore(), c.broken);
    }
    // The next game: its first game over takes the previous highscore anew.
    data->resetVars();
    data->updateHighscore(7);
    EXPECT_EQ(data->getPrevHighscore(), 6);
    EXPECT_EQ(data->getHighscore(), 7);
}

TEST_F(LocalDataTest, ResetVarsClearsTheGameButNotTheHighscoreState) {
    data->updateCurrGameScore();
    data->updateCurrGameScore(4);
    data->updateKnifeMissCount();
    data->updateFruitMissCount();
    data->updateFruitMissCount();
    data->setGameOver(true);
    data->updateTotalFruitSmashCount(5);
    data->updateHighscore(5);
    EXPECT_EQ(data->getCurrentGameScore(), 5);
    EXPECT_EQ(data->getKnifeMissCount(), 1);
    EXPECT_EQ(data->getFruitMisCount(), 2);

    data->resetVars();
    EXPECT_EQ(data->getCurrentGameScore(), 0);
    EXPECT_EQ(data->getKnifeMissCount(), 0);
    EXPECT_EQ(data->getFruitMisCount(), 0);
    EXPECT_FALSE(data->isGameOver());
    EXPECT_TRUE(data->isHighscore());
    EXPECT_EQ(data->getPrevHighscore(), 0);
    EXPECT_EQ(data->getHighscore(), 5);
    EXPECT_EQ(data->getTotalFruitSmashCount(), 5);
}

TEST_F(LocalDataTest, RewardedContinueClearsMissesAndKeepsTheScore) {
    data->updateCurrGameScore(3);
    data->updateKnifeMissCount();
    data->updateFruitMissCount();
    data->setGameOver(true);
    data->setGameOver(false);
    data->resetKnifeMissCount();
    data->resetFruitMissCount();
    EXPECT_EQ(data->getCurrentGameScore(), 3);
    EXPECT_EQ(data->getKnifeMissCount(), 0);
    EXPECT_EQ(data->getFruitMisCount(), 0);
    EXPECT_FALSE(data->isGameOver());
}

TEST_F(LocalDataTest, TotalAddsUpAndStopsAtTheIntegerEdge) {
    store().setInteger("KEY_TOTAL_FRUIT_SMASH", 3);
    data->updateTotalFruitSmashCount(7);
    data->updateTotalFruitSmashCount(7);
    EXPECT_EQ(data->getTotalFruitSmashCount(), 17);

    store().setInteger("KEY_TOTAL_FRUIT_SMASH", INT_MAX - 1);
    data->updateTotalFruitSmashCount(5);
    EXPECT_EQ(data->getTotalFruitSmashCount(), INT_MAX);
}

}  // namespace
