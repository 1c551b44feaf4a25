/*
 * Pins the picture names looked up for knife and fruit kinds, the integer values of the enums and
 * the text of the event names. The lookup tests walk tables of plain integers cast to the enum, so
 * numbers outside the range take the same path as valid kinds. Enum values and return types are
 * held by static_assert, so a change there stops the build instead of failing a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "core/Config.h"
#include "core/Events.h"
#include "core/Types.h"

namespace {

TEST(ConfigTest, KnifePictureForEveryKindAndOutOfRangeFallsBackToNormal) {
    const struct {
        int kind;
        const char* picture;
    } cases[] = {
        {0, "normalKnife.png"},       {1, "kitchKnife.png"},    {2, "millitaryKnife.png"},
        {3, "professionalKnife.png"}, {4, "curveKnife.png"},    {5, "normalKnife.png"},
        {-1, "normalKnife.png"},      {1000, "normalKnife.png"},
    };
    for (const auto& c : cases) {
        // Kinds 5, -1 and 1000 name no knife, and each must give the same picture as kind 0. The
        // kind is streamed into the message because every row fails on this same line.
        EXPECT_EQ(Marvok::Config::getSpriteFromType(static_cast<core::KnifeType>(c.kind)),
                  c.picture)
            << "kind " << c.kind;
    }
}

TEST(ConfigTest, SplashPictureForEveryKindAndOutOfRangeFallsBackToPineapple) {
    const struct {
        int kind;
        const char* picture;
    } cases[] = {
        {0, "PineappleSplash.png"},   {1, "OrangeSplash.png"}, {2, "PomegrnateSplash.png"},
        {3, "WatermelonSplash.png"},  {4, "GuavaSplash.png"},  {5, "PineappleSplash.png"},
        {-1, "PineappleSplash.png"},
    };
    for (const auto& c : cases) {
        // GUAVA is 4, so 5 is the first number past the end and must give kind 0's splash, as -1
        // does.
        EXPECT_EQ(Marvok::Config::getSplashSpriteFromType(static_cast<core::FRUIT_TYPE>(c.kind)),
                  c.picture)
            << "kind " << c.kind;
    }
}

// Kinds are stored and drawn as plain integers: the values are part of the data.
static_assert(core::PINEAPPLE == 0 && core::ORANGE == 1 && core::POMEGRANATE == 2 &&
              core::WATERMELON == 3 && core::GUAVA == 4);
static_assert(core::KNIFE_NORMAL == 0 && core::KNIFE_KITCHEN == 1 && core::KNIFE_MILITARY == 2 &&
              core::KNIFE_PROFESSIONAL == 3 && core::KNIFE_CURVE == 4);
static_assert(core::SPAWN_FROM_LEFT == 0 && core::SPAWN_FROM_RIGHT == 1 &&
              core::SPAWN_FROM_BOTH == 2);
static_assert(core::USER_EXP_TAPPING_GAME == 0 && core::USER_EXP_FRUIT_WAVE == 1);
static_assert(sizeof(core::FRUIT_TYPE) == 4 && sizeof(core::KnifeType) == 4);
// The lookups hand out copies, never a reference to the constants the caller could change.
static_assert(std::is_same_v<decltype(Marvok::Config::getSpriteFromType(core::KNIFE_NORMAL)),
                             std::string>);
// decltype reads the type without making the call; a const std::string& return would make this
// false.
static_assert(std::is_same_v<decltype(Marvok::Config::getSplashSpriteFromType(core::GUAVA)),
                             std::string>);

TEST(ConfigTest, EveryEventNameIsItsOwnConstantName) {
    const struct {
        const std::string& value;
        const char* name;
    } cases[] = {
        {Events::ON_KNIFE_SELECTED, "ON_KNIFE_SELECTED"},
        {Events::ON_KNIFE_SELECTOR_CLOSED, "ON_KNIFE_SELECTOR_CLOSED"},
        {Events::ON_POPUP_QUIT_NO_CLICKED, "ON_POPUP_QUIT_NO_CLICKED"},
        {Events::ON_POPUP_QUIT_YES_CLICKED, "ON_POPUP_QUIT_YES_CLICKED"},
        {Events::ON_POPUP_PAUSE_RESUME, "ON_POPUP_PAUSE_RESUME"},
        {Events::ON_POPUP_PAUSE_OPTIONS, "ON_POPUP_PAUSE_OPTIONS"},
        {Events::ON_POPUP_PAUSE_QUIT, "ON_POPUP_PAUSE_QUIT"},
        {Events::ON_POPUP_REMATCH_CLICKED, "ON_POPUP_REMATCH_CLICKED"},
        {Events::ON_POPUP_CONTINUE_CLICKED, "ON_POPUP_CONTINUE_CLICKED"},
        {Events::ON_REWAREDED_AD_FINISHED, "ON_REWAREDED_AD_FINISHED"},
        {Events::ON_SHOW_HIGHSCORE, "ON_SHOW_HIGHSCORE"},
    };
    // Text and identifier must agree letter for letter. As the identifiers all differ, two events
    // sharing one text would fail here too.
    for (const auto& c : cases) EXPECT_EQ(c.value, c.name);
}

}  // namespace
