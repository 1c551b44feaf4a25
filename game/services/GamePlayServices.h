// The game's client of the game-services plug-in: signs the player in at start-up, submits the
// running total of fruits cut to the "HIGH_SCORE" leaderboard at every game over, and listens to
// the plug-in. Made during static initialisation, never destroyed.
//
// Its notification handlers run on the plug-in's thread; they only log and call the host.
#pragma once

#include <string>

#include "services/playgames/GameServices.h"

class GamePlayServices final : public playgames::GameServicesListener {
public:
    static GamePlayServices* getInstance();

    // Start-up, once: logs the three status codes, registers as listener, initialises the plug-in
    // and signs in.
    void initilize();
    // Game over: submits LocalDataSaveManager's running total (not the game's score).
    void submitFruitSmashScore();
    // Opens the plug-in's list of all leaderboards.
    void showLeadeboardUI();

    // The host message "onConnectionStatusChanged: <status>".
    void onConnectionStatusChanged(int status) override;
    // The log line "onScoreSubmitted: <name>".
    void onScoreSubmitted(const std::string& leaderboardName, long score, bool isDailyBest,
                          bool isWeeklyBest, bool isAllTimeBest) override;
    // Achievements: nothing to do.
    void onIncrementalAchievementUnlocked(const std::string& achievementName) override;
    void onIncrementalAchievementStep(const std::string& achievementName, double steps) override;
    void onAchievementUnlocked(const std::string& achievementName, bool newlyUnlocked) override;

    static GamePlayServices* instance;

private:
    GamePlayServices() = default;
};
