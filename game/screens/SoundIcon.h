// The picture inside a sound button ("sprSound" in "btnSound"), which shows the stored sound
// setting. The main menu and the pause popup each have one; both flip the setting the same way.
#pragma once

namespace vq {
class Sprite;
}

namespace screens {

// "soundOnSpr.png" while the stored setting is on, else "soundOffSpr.png". A null icon (a broken
// layout, logged by its lookup) does nothing.
void showSoundSetting(vq::Sprite* icon);
// Inverts the stored setting (and the in-memory copy that gates every effect), then shows it. The
// click of the press that called this was played, or not, under the old setting.
void toggleSoundSetting(vq::Sprite* icon);

}  // namespace screens
