/*
 * Passes the game's requests to the plug-in and turns its notices into log lines and host
 * messages. Start-up registers this object before the plug-in is initialised and signed in, so the
 * listener is already in place for any notice those steps raise. Scores flow one way: the total is
 * read from the local store when it is submitted, and no notice writes anything back.
 */
#include "services/GamePlayServices.h"

#include "core/Config.h"
#include "core/Utils.h"
#include "services/HostBridge.h"
#include "services/LocalDataSaveManager.h"
#include "vq/log.h"

// Made before start-up code runs.
GamePlayServices* GamePlayServices::instance = new GamePlayServices();

GamePlayServices* GamePlayServices::getInstance() {
    if (!instance) instance = new GamePlayServices();
    return instance;
}

void GamePlayServices::initilize() {
    vq::log("GPS_CONNECTED: %d", playgames::kStatusConnected);
    vq::log("GPS_DISCONNECTED: %d", playgames::kStatusDisconnected);
    vq::log("GPS_CONNECTION_ERROR: %d", playgames::kStatusConnectionError);
    playgames::GameServices::setListener(this);
    playgames::GameServices::init();
    playgames::GameServices::signin(true);
}

void GamePlayServices::submitFruitSmashScore() {
    // The total is read at the moment of the call, so a finished game counts only if its fruits
    // were added before this runs.
    const long total = LocalDataSaveManager::getInstance()->getTotalFruitSmashCount();
    playgames::GameServices::submitScore(Marvok::Config::LEADERBOARD_HIGH_SCORE, total);
}

void GamePlayServices::showLeadeboardUI() { playgames::GameServices::showAllLeaderboards(); }

void GamePlayServices::onConnectionStatusChanged(int status) {
    const std::string message = "onConnectionStatusChanged: " + core::Utils::to_string(status);
    // The local string may go as soon as this returns: customMsg copies the text first, even when
    // the call is held until the host is ready. A status of 1 is sent as
    // "onConnectionStatusChanged: 1".
    customMsg(message.c_str());
}

void GamePlayServices::onScoreSubmitted(const std::string& leaderboardName, long /*score*/,
                                        bool /*isDailyBest*/, bool /*isWeeklyBest*/,
                                        bool /*isAllTimeBest*/) {
    vq::log("onScoreSubmitted: %s", leaderboardName.c_str());
}

void GamePlayServices::onIncrementalAchievementUnlocked(const std::string& /*achievementName*/) {}

void GamePlayServices::onIncrementalAchievementStep(const std::string& /*achievementName*/,
                                                    double /*steps*/) {}

void GamePlayServices::onAchievementUnlocked(const std::string& /*achievementName*/,
                                             bool /*newlyUnlocked*/) {}
