/*
 * Turns a knife or fruit kind into the file name of its picture, returned as a copy of the
 * constant in the header.
 */
#include "core/Config.h"

namespace Marvok {
namespace Config {

std::string getSpriteFromType(core::KnifeType type) {
    switch (type) {
        case core::KNIFE_NORMAL: return SPR_KNIFE_NORMAL;
        case core::KNIFE_KITCHEN: return SPR_KNIFE_KITCHEN;
        case core::KNIFE_MILITARY: return SPR_KNIFE_MILITARY;
        case core::KNIFE_PROFESSIONAL: return SPR_KNIFE_PROFESSIONAL;
        case core::KNIFE_CURVE: return SPR_KNIFE_CURVE;
    }
    // Outside the switch rather than under a default label, so compilers that check enum switches
    // can still warn about a kind without a case.
    return SPR_KNIFE_NORMAL;
}

std::string getSplashSpriteFromType(core::FRUIT_TYPE kind) {
    switch (kind) {
        case core::PINEAPPLE: return SPR_SPLASH_PINEAPPLE;
        case core::ORANGE: return SPR_SPLASH_ORANGE;
        case core::POMEGRANATE: return SPR_SPLASH_POMEGRANATE;
        case core::WATERMELON: return SPR_SPLASH_WATRMELON;
        case core::GUAVA: return SPR_SPLASH_GUAVA;
    }
    return SPR_SPLASH_PINEAPPLE;
}

}  // namespace Config
}  // namespace Marvok
