// The game's enumerations. Plain (unscoped) 32-bit enums: kinds are stored and drawn as integers,
// so every lookup by kind must cope with values outside the listed ones.
#pragma once

#include <cstdint>

namespace core {

// Fruit kinds. Kinds are drawn from 0 to 5; every lookup treats a value outside 0..4 as PINEAPPLE.
enum FRUIT_TYPE : std::int32_t {
    PINEAPPLE = 0,
    ORANGE = 1,
    POMEGRANATE = 2,
    WATERMELON = 3,
    GUAVA = 4,
};

// Knife skins, as stored under Keys::KEY_SELECTED_KNIFE.
enum KnifeType : std::int32_t {
    KNIFE_NORMAL = 0,
    KNIFE_KITCHEN = 1,
    KNIFE_MILITARY = 2,
    KNIFE_PROFESSIONAL = 3,
    KNIFE_CURVE = 4,
};
// How many knives there are: KNIFE_NORMAL .. KNIFE_CURVE.
inline constexpr std::int32_t KNIFE_COUNT = KNIFE_CURVE + 1;

// The side a fruit-wave wave comes from.
enum SpawnFruitFrom : std::int32_t {
    SPAWN_FROM_LEFT = 0,
    SPAWN_FROM_RIGHT = 1,
    SPAWN_FROM_BOTH = 2,
};

// Which gesture the tutorial overlay shows.
enum UserExperience : std::int32_t {
    USER_EXP_TAPPING_GAME = 0,
    USER_EXP_FRUIT_WAVE = 1,
};

}  // namespace core
