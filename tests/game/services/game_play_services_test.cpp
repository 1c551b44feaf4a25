// GamePlayServices on the local plug-in: start-up logging and registration, and what each game
// over submits. (The host messages of its handlers need a JVM: tests/engine/jni.)
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../core/game_fixture.h"
#include "services/GamePlayServices.h"
#include "services/LocalDataSaveManager.h"
#include "services/playgames/GameServices.h"

namespace {

// Gathers what the plug-in's submit hook reports, so a test can compare the whole run of
// submissions by value. The hook is called on the submitting thread (game_services_test.cpp checks
// this), so the vector is filled and read on the test's own thread and needs no lock.
class GamePlayServicesTest : public gametest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The lambda holds this fixture's address, so it must not be called once the fixture is
        // gone.
        playgames::GameServices::setSubmitHook([this](const std::string& name, long score) {
            submitted.emplace_back(name, score);
        });
    }
    void TearDown() override {
        playgames::GameServices::reset();
        GameFixture::TearDown();
    }
    std::vector<std::pair<std::string, long>> submitted;
};

TEST_F(GamePlayServicesTest, TheInstanceIsMadeBeforeAnyoneAsks) {
    EXPECT_NE(GamePlayServices::instance, nullptr);
    EXPECT_EQ(GamePlayServices::getInstance(), GamePlayServices::instance);
}

TEST_F(GamePlayServicesTest, InitilizeLogsTheThreeStatusCodesInOrder) {
    GamePlayServices::getInstance()->initilize();
    // Lets the plug-in's own thread finish signing in first; a late log line would otherwise
    // escape the exact count below.
    playgames::GameServices::waitIdle();
    ASSERT_GE(logLines.size(), 3u);
    EXPECT_EQ(logLines[0], "GPS_CONNECTED: 1000");
    EXPECT_EQ(logLines[1], "GPS_DISCONNECTED: 1001");
    EXPECT_EQ(logLines[2], "GPS_CONNECTION_ERROR: 1002");
    EXPECT_EQ(logLines.size(), 3u) << "signing in logs nothing more";
}

// The gameplay scene adds the game's score to the total, then submits: the total goes out.
TEST_F(GamePlayServicesTest, EachGameOverSubmitsTheRunningTotal) {
    GamePlayServices* services = GamePlayServices::getInstance();
    services->initilize();
    LocalDataSaveManager* data = LocalDataSaveManager::getInstance();
    ASSERT_EQ(data->getTotalFruitSmashCount(), 0) << "a fresh installation";

    // The total goes 0 + 5 = 5, then 5 + 7 = 12. The second submission therefore carries 12, not
    // the 7 of that game alone.
    data->updateTotalFruitSmashCount(5);
    services->submitFruitSmashScore();
    data->updateTotalFruitSmashCount(7);
    services->submitFruitSmashScore();
    playgames::GameServices::waitIdle();

    EXPECT_EQ(submitted, (std::vector<std::pair<std::string, long>>{{"HIGH_SCORE", 5}, {"HIGH_SCORE", 12}}));
    EXPECT_EQ(countLog("onScoreSubmitted: HIGH_SCORE"), 2);
    // Bests hold one entry per name, so 12 replaces 5 instead of joining it.
    EXPECT_EQ(playgames::GameServices::bestScores(),
              (std::vector<std::pair<std::string, long>>{{"HIGH_SCORE", 12}}));
}

// A total of 0 is submitted and reported back like any other; nothing filters it out on the way.
TEST_F(GamePlayServicesTest, AGameOfNothingStillSubmits) {
    GamePlayServices::getInstance()->initilize();
    GamePlayServices::getInstance()->submitFruitSmashScore();
    playgames::GameServices::waitIdle();
    EXPECT_EQ(submitted, (std::vector<std::pair<std::string, long>>{{"HIGH_SCORE", 0}}));
    EXPECT_EQ(countLog("onScoreSubmitted: HIGH_SCORE"), 1);
}

}  // namespace
