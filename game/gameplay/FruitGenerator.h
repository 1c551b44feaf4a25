// The common base of the two game modes. A mode works on three things it borrows from the
// gameplay scene: the scene's fruit list, the scene's spawn-point list and its own layer in the
// gameplay layout. Every fruit, knife and trail sprite of a mode is a child of that layer.
//
// The scene prepares a mode in this order: init(layer), initMemberVars(), initPointers(...),
// the mode's initSpawnPoints(), then the mode's own start. initMemberVars therefore runs before
// the list pointers are set and may use only the layer.
#pragma once

#include <string>
#include <vector>

#include "core/Types.h"
#include "gameplay/FruitContainer.h"
#include "vq/math.h"

namespace vq {
class Node;
class Sprite;
}  // namespace vq

class FruitGenerator {
public:
    // Depths in the mode's layer: the knife and its trail, and above them the fruits (and the
    // fruit wave's miss marks).
    static constexpr int kKnifeZ = 2;
    static constexpr int kFruitZ = 3;

    virtual void init(vq::Node* layer);
    virtual void initMemberVars();
    virtual void initPointers(std::vector<core::FruitContainer>* fruits,
                              std::vector<vq::Vec2>* spawnPoints);

    // What the scene asks of whichever mode runs.
    // The mode's own part of a frame, before the scene's collision pass.
    virtual void update(float dt) = 0;
    // The gesture the tutorial overlay shows for this mode.
    virtual core::UserExperience userExperienceKind() const = 0;
    // A popup opened over the game: the touch in progress can no longer end as a throw.
    virtual void cancelTouch() {}
    // The game over popup opens.
    virtual void endGame() {}
    // A rewarded continue: play goes on from a fresh start of the fruits, the score kept.
    virtual void resetGame() = 0;

    // The kind of the next fruit: one draw of the shared generator, uniform in 0..5 (5 shows as
    // the pineapple). Replays depend on this being the one random call of a spawn's kind.
    int drawFruitKind();
    // A new (autoreleased, unparented) sprite of the kind's fruit picture; a kind outside 0..4
    // gives the pineapple.
    vq::Sprite* getFruitSpriteFromIndex(core::FRUIT_TYPE kind);
    // A new sprite of the knife picture for the knife kind (the normal knife for unknown kinds).
    vq::Sprite* getKnifeSpriteFromType(core::KnifeType type);
    // Removes every record's sprite from the layer with clean-up (its actions stop) and empties
    // the fruit list.
    void resetFruitSprites();

    vq::Node* getLayer() const { return layer; }

protected:
    FruitGenerator() = default;
    // Modes are member objects of the scene and never deleted through this base.
    ~FruitGenerator() = default;
    FruitGenerator(const FruitGenerator&) = delete;
    FruitGenerator& operator=(const FruitGenerator&) = delete;

    // The layer's child `name`, or null with one log line: a gameplay layout without it is a
    // broken package, and the mode goes on without the node.
    vq::Node* childOf(const std::string& name) const;
    // The position of the layer's child `name`; (0, 0) if it is missing (logged by childOf).
    vq::Vec2 positionOf(const std::string& name) const;

    std::vector<core::FruitContainer>* fruits = nullptr;  // the scene's; not owned
    std::vector<vq::Vec2>* spawnPoints = nullptr;          // the scene's; not owned
    vq::Node* layer = nullptr;                             // in the scene's layout; not owned
};
