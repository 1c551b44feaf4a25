/*
 * Plain accessors of the fruit record; setSprite only swaps the pointer, so taking the old sprite
 * out of its layer is left to the caller.
 */
#include "gameplay/FruitContainer.h"

namespace core {

void FruitContainer::setSprite(vq::Sprite* newSprite) { sprite = newSprite; }

vq::Sprite* FruitContainer::getSprite() const { return sprite; }

void FruitContainer::setTargetPosition(vq::Vec2 position) { targetPosition = position; }

vq::Vec2 FruitContainer::getTargetPosition() const { return targetPosition; }

void FruitContainer::setTagCount(std::int32_t tag) { tagCount = tag; }

std::int32_t FruitContainer::getTagCount() const { return tagCount; }

}  // namespace core
