// The game's three sound effects, preloaded once and played while the player's sound setting
// (LocalDataSaveManager's in-memory copy) is on. One instance, made on first use, never destroyed.
// Main thread only.
#pragma once

#include <string>

namespace vq {
class SoundPlayer;
}

class SoundManager {
public:
    static SoundManager* getInstance();

    // Once: effects volume 1.0, then preloads the cut, throw and click sounds in that order.
    // Later calls do nothing.
    void loadSounds();
    // Plays `name` once (no loop, pitch 1, pan 0, gain 1) if the sound setting is on. A request
    // before loadSounds() is ignored. The effect id is not kept: nothing is ever stopped.
    void playSound(std::string name);
    void playFruitSlice();
    void playKnifeThrow();
    void playUIBtnClicked();

private:
    SoundManager() = default;

    static SoundManager* instance;

    bool soundsLoaded = false;
    vq::SoundPlayer* audioEngine = nullptr;  // not owned; taken in loadSounds()
};
