// The game's numbers: four values kept across runs in the engine's settings store, and the
// counters and flags of the game in progress. One instance, made on first use, never destroyed.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "core/Types.h"

namespace vq {
class SettingsStore;
}

// Storage keys; each value is the constant's own name.
namespace Keys {
inline const std::string KEY_SELECTED_KNIFE = "KEY_SELECTED_KNIFE";        // integer, default 0
inline const std::string KEY_GAME_SOUND = "KEY_GAME_SOUND";                // boolean, default true
inline const std::string KEY_TOTAL_FRUIT_SMASH = "KEY_TOTAL_FRUIT_SMASH";  // integer, default 0
inline const std::string KEY_HIGHEST_SCORE = "KEY_HIGHEST_SCORE";          // integer, default 0
// Declared with the others; nothing reads or writes it.
inline const std::string KEY_SCREENSHOT_INDEX = "KEY_SCREENSHOT_INDEX";
}  // namespace Keys

class LocalDataSaveManager {
public:
    // The instance; made on first call with the initial values, store not yet bound.
    static LocalDataSaveManager* getInstance();

    // Binds the engine's settings store, then loads the in-memory sound copy from it. The entry
    // scene calls it at launch, the main menu each time it enters the stage.
    void init();

    // --- The game in progress ---
    // Starts a game: score, knife misses, fruit misses and game over back to their start; the
    // highscore state (broken flag, previous highscore) is left alone until this game's first
    // game over.
    void resetVars();
    void updateCurrGameScore();
    void updateCurrGameScore(int n);
    int getCurrentGameScore();
    void updateKnifeMissCount();
    int getKnifeMissCount();
    void resetKnifeMissCount();
    void updateFruitMissCount();
    int getFruitMisCount();
    void resetFruitMissCount();
    void setGameOver(bool over);
    bool isGameOver();

    // --- Stored values (written through at once) ---
    void saveSelectedKnife(core::KnifeType knife);
    core::KnifeType getSelectedKnife();
    // Stores the setting and updates the in-memory copy.
    void setGameSound(bool on);
    // The stored setting (not the in-memory copy).
    bool isGameSoundOn();
    // Inverts the stored setting; both the store and the in-memory copy follow.
    void toggleGameSound();
    // The in-memory copy that gates every sound effect.
    bool isLocalSoundOn();
    void updateTotalFruitSmashCount(int n);
    int getTotalFruitSmashCount();
    // A score that meets or beats the stored highscore breaks it: the flag is set, the old value
    // kept as the previous highscore and the score stored. A lower score clears the flag only.
    // The previous highscore is the one from before the game: a game continued after a rewarded
    // video is the same game, so only its first break takes it.
    void updateHighscore(int score);
    int getHighscore();
    void setHighscoreBroken(bool broken);
    bool isHighscore();
    void setPrevHighscore(int score);
    int getPrevHighscore();

private:
    LocalDataSaveManager() = default;
    // The bound store. A stored-value call before init() binds it there and then rather than
    // dereferencing nothing.
    vq::SettingsStore& store();

    static LocalDataSaveManager* instance;

    vq::SettingsStore* settingsStore = nullptr;  // not owned; the engine's singleton
    std::int32_t currGameScore = 0;
    std::int32_t knifeMissCount = 0;
    std::int32_t fruitMissCount = 0;
    bool gameOver = false;
    bool localSoundOn = true;
    bool highscoreBroken = false;
    std::int32_t prevHighscore = 0;
    bool prevHighscoreTaken = false;  // this game has broken the highscore once already
};
