// One fruit on the playfield. The gameplay scene keeps a list of these by value; copies share the
// sprite, which the running mode's layer owns once it is added there (the record never does).
#pragma once

#include <cstdint>

#include "vq/math.h"

namespace vq {
class Sprite;
}

namespace core {

class FruitContainer {
public:
    // Set when a mode spawns a fruit into the record; the collision passes skip inactive ones.
    bool isActive = false;
    // The kind drawn at spawn: 0..4 are core::FRUIT_TYPE values, 5 is kept as drawn and shown
    // as a pineapple by every lookup.
    std::int32_t fruitType = 0;

    void setSprite(vq::Sprite* sprite);
    vq::Sprite* getSprite() const;
    // Tapping game: the far end of the fruit's slide.
    void setTargetPosition(vq::Vec2 position);
    vq::Vec2 getTargetPosition() const;
    // Fruit wave: the sequence number that finds the record again when its flight ends.
    void setTagCount(std::int32_t tag);
    std::int32_t getTagCount() const;

private:
    std::int32_t tagCount = 0;
    vq::Vec2 targetPosition;
    vq::Sprite* sprite = nullptr;  // not owned; null once the fruit is cut or removed
};

}  // namespace core
