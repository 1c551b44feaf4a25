/*
 * Shared groundwork of the modes: it keeps the borrowed layer and list pointers, looks up layout
 * nodes by name, turns kinds into new sprites and clears the playfield. Lookups need init first,
 * while resetFruitSprites does nothing until initPointers has run.
 */
#include "gameplay/FruitGenerator.h"

#include "core/Config.h"
#include "vq/log.h"
#include "vq/node.h"
#include "vq/random.h"
#include "vq/sprite.h"

void FruitGenerator::init(vq::Node* modeLayer) { layer = modeLayer; }

void FruitGenerator::initMemberVars() {}

void FruitGenerator::initPointers(std::vector<core::FruitContainer>* fruitList,
                                  std::vector<vq::Vec2>* spawnPointList) {
    fruits = fruitList;
    spawnPoints = spawnPointList;
}

vq::Node* FruitGenerator::childOf(const std::string& name) const {
    // A null layer takes the same path as a missing child: one log line and null.
    vq::Node* child = layer ? layer->childByName(name) : nullptr;
    if (!child) {
        vq::log("gameplay: GamePlayScene.csb: no '%s' in '%s'", name.c_str(),
                layer ? layer->name().c_str() : "(no layer)");
    }
    return child;
}

vq::Vec2 FruitGenerator::positionOf(const std::string& name) const {
    vq::Node* child = childOf(name);
    return child ? child->position() : vq::Vec2{0, 0};
}

// Kinds 0 and 5 both show the pineapple, so it turns up in two of six draws on average, the other
// fruits in one of six each.
int FruitGenerator::drawFruitKind() { return vq::randomInt(0, 5); }

vq::Sprite* FruitGenerator::getFruitSpriteFromIndex(core::FRUIT_TYPE kind) {
    switch (kind) {
        case core::ORANGE: return vq::Sprite::create(Marvok::Config::SPR_ORANGE);
        case core::POMEGRANATE: return vq::Sprite::create(Marvok::Config::SPR_POMGRANATE);
        case core::WATERMELON: return vq::Sprite::create(Marvok::Config::SPR_WATERMELON);
        case core::GUAVA: return vq::Sprite::create(Marvok::Config::SPR_GUAVA);
        case core::PINEAPPLE:
        default: return vq::Sprite::create(Marvok::Config::SPR_PINE_APPLE);
    }
}

vq::Sprite* FruitGenerator::getKnifeSpriteFromType(core::KnifeType type) {
    return vq::Sprite::create(Marvok::Config::getSpriteFromType(type));
}

void FruitGenerator::resetFruitSprites() {
    if (!fruits) return;
    for (core::FruitContainer& fruit : *fruits) {
        if (vq::Sprite* sprite = fruit.getSprite()) {
            // A sprite already out of its layer has no parent to be removed from; only its pointer
            // is cleared.
            if (sprite->parent()) sprite->removeFromParent(true);
            fruit.setSprite(nullptr);
        }
    }
    fruits->clear();
}
