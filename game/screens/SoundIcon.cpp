/*
 * Keeps a sound button's picture in step with the stored setting, which is read afresh each time.
 */
#include "screens/SoundIcon.h"

#include "core/Config.h"
#include "services/LocalDataSaveManager.h"
#include "vq/sprite.h"

namespace screens {

void showSoundSetting(vq::Sprite* icon) {
    if (!icon) return;
    icon->setPicture(LocalDataSaveManager::getInstance()->isGameSoundOn()
                         ? Marvok::Config::SPR_SOND_ON
                         : Marvok::Config::SPR_SOUND_OFF);
}

// A null icon skips only the picture; the setting is still inverted.
void toggleSoundSetting(vq::Sprite* icon) {
    LocalDataSaveManager::getInstance()->toggleGameSound();
    showSoundSetting(icon);
}

}  // namespace screens
