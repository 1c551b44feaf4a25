// The game-services plug-in: sign-in, leaderboards and (unused by the game) achievements and
// saved games, behind a listener that receives the plug-in's notifications.
//
// This build backs it locally: sign-in always succeeds, the best score of each leaderboard is kept
// in "leaderboards.txt" in the writable folder, and "show all leaderboards" lays a list of the
// stored bests over the running scene. Notifications are delivered on the plug-in's own thread
// ("playgames"), one at a time, in the order of the calls that caused them.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace playgames {

// The game's leaderboards as its configuration declares them to the service: the name the game
// submits under and the title players see on the leaderboard screen. "HIGH_SCORE" receives the
// running total of fruit cut over all games, not the best score of one game.
struct LeaderboardTitle {
    const char* name;
    const char* title;
};
inline constexpr LeaderboardTitle kLeaderboardTitles[] = {
    {"HIGH_SCORE", "Fruit cut in all games"},
};

// Connection status codes passed to onConnectionStatusChanged.
constexpr int kStatusConnected = 1000;
constexpr int kStatusDisconnected = 1001;
constexpr int kStatusConnectionError = 1002;

// Notifications, in this slot order. Every one has an empty default; a listener overrides what
// it uses. The plug-in never deletes its listener (no virtual destructor: it is not owned).
class GameServicesListener {
public:
    // 1. Sign-in state changed: one of the status codes above (or another code of the service).
    virtual void onConnectionStatusChanged(int status) {}
    // 2. A score reached the leaderboard; the flags tell whether it is the player's new best of
    //    the day, the week and all time (this build keeps all-time bests only; the other two
    //    follow it).
    virtual void onScoreSubmitted(const std::string& leaderboardName, long score, bool isDailyBest,
                                  bool isWeeklyBest, bool isAllTimeBest) {}
    // 3. The player's own score was loaded; 4. loading it failed.
    virtual void onPlayerScoreLoaded(const std::string& leaderboardName, int timeSpan, int collection,
                                     long score) {}
    virtual void onPlayerScoreFailed(const std::string& leaderboardName, int timeSpan, int collection,
                                     int errorCode, const std::string& errorText) {}
    // 5. The scores around the player were loaded (as JSON); 6. loading them failed.
    virtual void onNearbyScoresLoaded(const std::string& leaderboardName, const std::string& json) {}
    virtual void onNearbyScoresFailed(const std::string& leaderboardName, int errorCode,
                                      const std::string& errorText) {}
    // 7. An incremental achievement was completed; 8. it advanced; 9. advancing it failed.
    virtual void onIncrementalAchievementUnlocked(const std::string& achievementName) {}
    virtual void onIncrementalAchievementStep(const std::string& achievementName, double steps) {}
    virtual void onIncrementalAchievementStepFailed(const std::string& achievementName, int errorCode,
                                                    const std::string& errorText) {}
    // 10. An achievement was unlocked (newly or already); 11. unlocking failed.
    virtual void onAchievementUnlocked(const std::string& achievementName, bool newlyUnlocked) {}
    virtual void onAchievementUnlockFailed(const std::string& achievementName, int errorCode,
                                           const std::string& errorText) {}
    // 12. The achievements were loaded (as JSON).
    virtual void onAchievementsLoaded(bool reloaded, const std::string& json) {}
    // 13. Steps of an achievement were set; 14. setting them failed.
    virtual void onStepsSet(const std::string& achievementName, double steps) {}
    virtual void onStepsSetFailed(const std::string& achievementName, double steps, int errorCode,
                                  const std::string& errorText) {}
    // 15. A hidden achievement was revealed; 16. revealing failed.
    virtual void onAchievementRevealed(const std::string& achievementName) {}
    virtual void onAchievementRevealFailed(const std::string& achievementName, int errorCode,
                                           const std::string& errorText) {}
    // 17. Saved game data arrived; 18. game data was saved; 19. all saved game data was loaded.
    virtual void onSavedGameData(const std::string& name, const std::string& data,
                                 const std::string& errorText) {}
    virtual void onGameDataSaved(const std::string& name, const std::string& errorText) {}
    virtual void onAllGameDataLoaded(const std::string& json, const std::string& errorText) {}

protected:
    GameServicesListener() = default;
    ~GameServicesListener() = default;
};

class GameServices {
public:
    // --- What the game calls (from the main thread) ---
    // The listener gets every notification from now on; it must live until the process ends.
    static void setListener(GameServicesListener* listener);
    // Starts the plug-in's thread and reads the stored bests from the writable folder.
    // "HIGH_SCORE" and any other name are accepted as leaderboards.
    static void init();
    // Starts signing in; the outcome arrives as onConnectionStatusChanged (here: 1000). There is
    // no sign-in screen, so the flag changes nothing.
    static void signin(bool showLoginUI);
    // Hands the score over; it is kept if it beats the stored best, and onScoreSubmitted follows.
    static void submitScore(const std::string& leaderboardName, long score);
    // Lays the list of stored bests over the running scene (on the main thread, at the engine's
    // next frame); a tap closes it.
    static void showAllLeaderboards();

    // --- For tools and tests ---
    // Blocks until every call made so far has been handled and its notification delivered.
    // Called from the plug-in's own thread (a listener), it returns at once.
    static void waitIdle();
    // Told of every submission when it reaches the plug-in, on the submitting thread.
    using SubmitHook = std::function<void(const std::string& leaderboardName, long score)>;
    static void setSubmitHook(SubmitHook hook);
    // The stored bests, by leaderboard name in alphabetical order.
    static std::vector<std::pair<std::string, long>> bestScores();
    // The file the bests are kept in ("" before init).
    static std::string storePath();
    // Waits until idle, then forgets listener, hook and bests; the next init reads the file again.
    static void reset();

    // Name of the overlay node that showAllLeaderboards adds to the running scene.
    static constexpr const char* kOverlayName = "playgamesLeaderboards";
};

}  // namespace playgames
