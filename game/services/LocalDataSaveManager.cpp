/*
 * Splits the game's numbers between plain fields, which last as long as the process, and the
 * settings store, which every stored-value call reaches through store(). Sound lives in both
 * places: init() and setGameSound() bring the field in line with the store. resetVars() opens a
 * game, the counters grow during it, and updateHighscore() compares a score with the stored best.
 */
#include "services/LocalDataSaveManager.h"

#include <climits>

#include "vq/store.h"

namespace {
// Counters are 32-bit and uncapped by design; at the very edge they stop instead of wrapping
// round to a negative total.
int addSaturating(int a, int b) {
    int sum = 0;
    // Two ints overflow only when their signs match, so the sign of b alone tells which end was
    // passed: INT_MAX plus 1 stays INT_MAX.
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT_MAX : INT_MIN;
    return sum;
}
}  // namespace

LocalDataSaveManager* LocalDataSaveManager::instance = nullptr;

LocalDataSaveManager* LocalDataSaveManager::getInstance() {
    if (!instance) instance = new LocalDataSaveManager();
    return instance;
}

// Binding here does not load localSoundOn, which keeps its initial true until init() or a sound
// setter runs.
vq::SettingsStore& LocalDataSaveManager::store() {
    if (!settingsStore) settingsStore = &vq::SettingsStore::instance();
    return *settingsStore;
}

void LocalDataSaveManager::init() {
    settingsStore = &vq::SettingsStore::instance();
    // Must follow the binding above, so that a repeated init() reads the store just taken and not
    // the earlier pointer.
    localSoundOn = isGameSoundOn();
}

void LocalDataSaveManager::resetVars() {
    currGameScore = 0;
    knifeMissCount = 0;
    fruitMissCount = 0;
    gameOver = false;
    // Lets the next game's first break record a new previous highscore.
    prevHighscoreTaken = false;
}

void LocalDataSaveManager::updateCurrGameScore() { updateCurrGameScore(1); }
void LocalDataSaveManager::updateCurrGameScore(int n) {
    currGameScore = addSaturating(currGameScore, n);
}
int LocalDataSaveManager::getCurrentGameScore() { return currGameScore; }

void LocalDataSaveManager::updateKnifeMissCount() { knifeMissCount += 1; }
int LocalDataSaveManager::getKnifeMissCount() { return knifeMissCount; }
void LocalDataSaveManager::resetKnifeMissCount() { knifeMissCount = 0; }

void LocalDataSaveManager::updateFruitMissCount() { fruitMissCount += 1; }
int LocalDataSaveManager::getFruitMisCount() { return fruitMissCount; }
void LocalDataSaveManager::resetFruitMissCount() { fruitMissCount = 0; }

void LocalDataSaveManager::setGameOver(bool over) { gameOver = over; }
bool LocalDataSaveManager::isGameOver() { return gameOver; }

// The knife is kept as its bare number, so renumbering core::KnifeType would change what existing
// saves mean.
void LocalDataSaveManager::saveSelectedKnife(core::KnifeType knife) {
    store().setInteger(Keys::KEY_SELECTED_KNIFE, knife);
}

core::KnifeType LocalDataSaveManager::getSelectedKnife() {
    return static_cast<core::KnifeType>(store().getInteger(Keys::KEY_SELECTED_KNIFE, 0));
}

void LocalDataSaveManager::setGameSound(bool on) {
    store().setBool(Keys::KEY_GAME_SOUND, on);
    localSoundOn = on;
}

bool LocalDataSaveManager::isGameSoundOn() { return store().getBool(Keys::KEY_GAME_SOUND, true); }

void LocalDataSaveManager::toggleGameSound() {
    const bool on = !isGameSoundOn();
    localSoundOn = on;
    setGameSound(on);
}

bool LocalDataSaveManager::isLocalSoundOn() { return localSoundOn; }

void LocalDataSaveManager::updateTotalFruitSmashCount(int n) {
    store().setInteger(Keys::KEY_TOTAL_FRUIT_SMASH, addSaturating(getTotalFruitSmashCount(), n));
}

int LocalDataSaveManager::getTotalFruitSmashCount() {
    return store().getInteger(Keys::KEY_TOTAL_FRUIT_SMASH, 0);
}

void LocalDataSaveManager::updateHighscore(int score) {
    const int best = getHighscore();
    if (score < best) {
        highscoreBroken = false;
        return;
    }
    // Equal counts as broken too, so a first game of 0 on a fresh install breaks it.
    highscoreBroken = true;
    // Until this game broke it, the stored highscore is the one from before the game.
    if (!prevHighscoreTaken) prevHighscore = best;
    // With 10 stored, a game reaching 12 records 10 as previous; continued to 15, it stores 15 and
    // still reports 10.
    prevHighscoreTaken = true;
    store().setInteger(Keys::KEY_HIGHEST_SCORE, score);
}

int LocalDataSaveManager::getHighscore() { return store().getInteger(Keys::KEY_HIGHEST_SCORE, 0); }

void LocalDataSaveManager::setHighscoreBroken(bool broken) { highscoreBroken = broken; }
bool LocalDataSaveManager::isHighscore() { return highscoreBroken; }
// Leaves prevHighscoreTaken alone, so a game's first break still overwrites the value set here.
void LocalDataSaveManager::setPrevHighscore(int score) { prevHighscore = score; }
int LocalDataSaveManager::getPrevHighscore() { return prevHighscore; }
