#include "services/SoundManager.h"

#include "core/Config.h"
#include "core/Screen.h"
#include "services/LocalDataSaveManager.h"
#include "vq/audio.h"

SoundManager* SoundManager::instance = nullptr;

SoundManager* SoundManager::getInstance() {
    if (!instance) instance = new SoundManager();
    return instance;
}

void SoundManager::loadSounds() {
    if (soundsLoaded) return;
    audioEngine = &vq::SoundPlayer::instance();
    audioEngine->setEffectsVolume(1.0f);
    audioEngine->preloadEffect(Marvok::Config::AUDIO_FRUIT_SLICE);
    audioEngine->preloadEffect(Marvok::Config::AUDIO_KNIFE_THROW);
    audioEngine->preloadEffect(Marvok::Config::AUDIO_BTN_CLICKED);
    soundsLoaded = true;
    core::clickSound = [] { getInstance()->playUIBtnClicked(); };
}

void SoundManager::playSound(std::string name) {
    if (!LocalDataSaveManager::getInstance()->isLocalSoundOn()) return;
    if (!audioEngine) return;  // not loaded yet
    // The engine may install another player after start-up (tools, tests); its reference is
    // only valid until then, so the current one is taken for every play.
    audioEngine = &vq::SoundPlayer::instance();
    audioEngine->playEffect(name, false, 1.0f, 0.0f, 1.0f);
}

void SoundManager::playFruitSlice() { playSound(Marvok::Config::AUDIO_FRUIT_SLICE); }
void SoundManager::playKnifeThrow() { playSound(Marvok::Config::AUDIO_KNIFE_THROW); }
void SoundManager::playUIBtnClicked() { playSound(Marvok::Config::AUDIO_BTN_CLICKED); }
