// Resource names, the leaderboard name, the kind-to-picture lookups and the two game-wide flags.
//
// The names are inline constants so that every translation unit that includes this header sees
// them constructed before its own static objects. File names are looked up through the search
// paths ("res" included), so they are the package's own names, spelt exactly as the files are.
#pragma once

#include <cstdint>
#include <string>

#include "core/Types.h"

namespace Marvok {
namespace Config {

// Fruit sprites.
inline const std::string SPR_PINE_APPLE = "pineApple.png";
inline const std::string SPR_POMGRANATE = "pomeGranate.png";
inline const std::string SPR_GUAVA = "guava.png";
inline const std::string SPR_ORANGE = "orange.png";
inline const std::string SPR_WATERMELON = "waterMelon.png";

// Knife skins (see getSpriteFromType).
inline const std::string SPR_KNIFE_NORMAL = "normalKnife.png";
inline const std::string SPR_KNIFE_CURVE = "curveKnife.png";
inline const std::string SPR_KNIFE_KITCHEN = "kitchKnife.png";
inline const std::string SPR_KNIFE_MILITARY = "millitaryKnife.png";
inline const std::string SPR_KNIFE_PROFESSIONAL = "professionalKnife.png";

// Sound effects, played by SoundManager.
inline const std::string AUDIO_FRUIT_SLICE = "fruitSlice.wav";
inline const std::string AUDIO_KNIFE_THROW = "knifeThrow.wav";
inline const std::string AUDIO_BTN_CLICKED = "btnClick.wav";

// Particle textures and the description of the cut burst.
inline const std::string PARTICLE_PINEAPPLE = "pineAppleParticle.png";
inline const std::string PARTICLE_GUAVA = "guavaParticle.png";
inline const std::string PARTICLE_POMEGRANATE = "pomegranateParticle.png";
inline const std::string PARTICLE_ORANGE = "orangeParticle.png";
inline const std::string PARTICLE_WATERMELON = "watermelonParticle.png";
inline const std::string PARTICLE_FRUIT_SPLASH_PLIST = "FruitSplash.plist";

// Cut pieces.
inline const std::string PIECE_PINEAPPLE = "pineApple_Cut.png";
inline const std::string PIECE_ORANGE = "orange_Cut.png";
inline const std::string PIECE_WATERMELON = "waterMelon_Cut.png";
inline const std::string PIECE_POMEGRANATE = "pomeGranate_Cut.png";
inline const std::string PIECE_GUAVA = "guava_Cut.png";

// Juice splashes (see getSplashSpriteFromType).
inline const std::string SPR_SPLASH_PINEAPPLE = "PineappleSplash.png";
inline const std::string SPR_SPLASH_ORANGE = "OrangeSplash.png";
inline const std::string SPR_SPLASH_WATRMELON = "WatermelonSplash.png";
inline const std::string SPR_SPLASH_POMEGRANATE = "PomegrnateSplash.png";
inline const std::string SPR_SPLASH_GUAVA = "GuavaSplash.png";

// Miss mark, sound button pictures, knife trail.
inline const std::string SPR_MARK_X = "knifeX.png";
inline const std::string SPR_SOND_ON = "soundOnSpr.png";
inline const std::string SPR_SOUND_OFF = "soundOffSpr.png";
inline const std::string KNIFE_TRAIL_SPR = "trail.png";

// The font of every label that names none (the labels made in code, such as the game services'
// leaderboard screen): without it they would draw nothing.
inline const std::string DEFAULT_FONT = "fonts/Comfortaa-Bold.ttf";

// The leaderboard as the game-services plug-in knows it.
inline const std::string LEADERBOARD_HIGH_SCORE = "HIGH_SCORE";

// The values of gameType the main menu writes.
inline constexpr std::int32_t GAME_TYPE_TAPPING = 0;
inline constexpr std::int32_t GAME_TYPE_FRUIT_WAVE = 1;

// The mode the next gameplay scene runs: GAME_TYPE_TAPPING the tapping game, anything else the
// fruit wave. Written only by the main menu; survives from one game to the next (rematch replays
// it).
inline std::int32_t gameType = GAME_TYPE_TAPPING;
// True while the gameplay scene's pause popup is open; the modes count no miss meanwhile.
inline bool isPausePopupEneabled = false;

// The knife picture for a kind; any value outside the enumeration gives the normal knife.
std::string getSpriteFromType(core::KnifeType type);
// The splash picture for a fruit kind; any value outside the enumeration gives the pineapple's.
std::string getSplashSpriteFromType(core::FRUIT_TYPE kind);

}  // namespace Config
}  // namespace Marvok
