#include "gameplay/TappingGame.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Config.h"
#include "core/GUIIDs.h"
#include "services/LocalDataSaveManager.h"
#include "services/SoundManager.h"
#include "vq/action.h"
#include "vq/director.h"
#include "vq/node.h"
#include "vq/random.h"
#include "vq/sprite.h"
#include "vq/streak.h"

namespace {

// Leg durations by score: up to 4 a fixed second, then drawn from ever faster ranges.
constexpr int kFixedPaceUpTo = 4;
constexpr int kMediumPaceUpTo = 19;
constexpr int kFastPaceUpTo = 44;

vq::Color3B trailColorFor(core::KnifeType type) {
    switch (type) {
        case core::KNIFE_KITCHEN: return {227, 192, 158};
        case core::KNIFE_MILITARY: return vq::Color3B::black();
        case core::KNIFE_PROFESSIONAL: return {172, 223, 255};
        case core::KNIFE_CURVE: return {255, 239, 144};
        case core::KNIFE_NORMAL:
        default: return vq::Color3B::white();
    }
}

// The missing knife's tint, and the X's pop: up, settle, stay beside the game over card, go.
const vq::Color3B kMissTint{255, 80, 70};
constexpr float kMarkPop = 1.2f, kMarkPopTime = 0.15f, kMarkSettleTime = 0.1f, kMarkStay = 0.75f,
                kMarkGoTime = 0.2f;

// Degrees the knife turns during a throw (positive clockwise); 0 for the knives that fly straight.
float spinFor(core::KnifeType type) {
    switch (type) {
        case core::KNIFE_KITCHEN:
        case core::KNIFE_MILITARY: return -TappingGame::kKnifeSpin;
        case core::KNIFE_PROFESSIONAL:
        case core::KNIFE_CURVE: return TappingGame::kKnifeSpin;
        default: return 0;
    }
}

}  // namespace

void TappingGame::initMemberVars() {
    initilizeKnife();
    spawnEnd = positionOf(Marvok::GUIIDs::NODE_SPAWN_END);
}

void TappingGame::initilizeKnife() {
    knifeType = LocalDataSaveManager::getInstance()->getSelectedKnife();
    knifeRestPosition = positionOf(Marvok::GUIIDs::NODE_KNIFE_SELCT);
    knife = getKnifeSpriteFromType(knifeType);
    knife->setPosition(knifeRestPosition);
    layer->addChild(knife, kKnifeZ);
    trail = vq::MotionStreak::create(kTrailFade, kTrailMinSegment, kTrailStroke,
                                     vq::Color3B::white(), Marvok::Config::KNIFE_TRAIL_SPR);
    // Starts where the knife is, so that the first frame draws no ribbon from the corner.
    trail->setPosition(knifeRestPosition);
    layer->addChild(trail, kKnifeZ);
    updateKnifeTrailColor();
}

void TappingGame::updateKnifeTrailColor() { trail->setColor(trailColorFor(knifeType)); }

void TappingGame::initSpawnPoints() {
    const vq::Vec2 base = positionOf(Marvok::GUIIDs::NODE_SPAWN_POINT);
    for (int i = 0; i < kRowCount; ++i) spawnPoints->push_back({base.x, base.y + kRowSpacing * i});
}

void TappingGame::inittilizeFruits(int n) {
    for (int i = 0; i < n; ++i) fruits->push_back(core::FruitContainer());
}

void TappingGame::spawnFruits(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= fruits->size() || spawnPoints->empty()) return;
    core::FruitContainer& fruit = (*fruits)[slot];
    // After a cut the scene has already cleared the sprite; this branch is for replacing a fruit
    // still in play.
    if (fruit.isActive && fruit.getSprite()) {
        layer->removeChild(fruit.getSprite(), true);
        fruit.setSprite(nullptr);
    }

    const int kind = drawFruitKind();
    vq::Sprite* sprite = getFruitSpriteFromIndex(static_cast<core::FRUIT_TYPE>(kind));
    fruit.setSprite(sprite);
    fruit.fruitType = kind;
    layer->addChild(sprite, kFruitZ);
    fruit.isActive = true;

    // Wraps back to the first row after the last one, or sooner if the list holds fewer points.
    if (rowIndex > kRowCount - 1 || static_cast<std::size_t>(rowIndex) >= spawnPoints->size()) {
        rowIndex = 0;
    }
    vq::Vec2 start = (*spawnPoints)[rowIndex];
    const float startX = start.x;
    // With the spawn point at x = 50 and the end at x = 600, a fruit starting at 50 gets the
    // target 600; the next one starts at 600 and gets the target 50.
    if (!startAtSpawnPoint) start.x = spawnEnd.x;
    sprite->setPosition(start);
    fruit.setTargetPosition(start.x == startX ? vq::Vec2(spawnEnd.x, start.y)
                                              : vq::Vec2(startX, start.y));

    ++rowIndex;
    startAtSpawnPoint = !startAtSpawnPoint;
    // Comes last because the animation takes the sprite's current position as the point to return
    // to.
    animateLeftRight(fruit);
}

void TappingGame::animateLeftRight(core::FruitContainer fruit) {
    vq::Sprite* sprite = fruit.getSprite();
    if (!sprite) return;
    const float legTime = getFruitMoveSpeed();  // once per fruit: it keeps its pace
    auto* there = vq::Spawn::create({vq::MoveTo::create(legTime, fruit.getTargetPosition()),
                                     vq::RotateBy::create(legTime, kFruitTurnPerLeg)});
    auto* back = vq::Spawn::create({vq::MoveTo::create(legTime, sprite->position()),
                                    vq::RotateBy::create(legTime, kFruitTurnPerLeg)});
    sprite->runAction(vq::RepeatForever::create(vq::Sequence::create({there, back})));
}

void TappingGame::throwKnife(float) {
    // The ribbon starts afresh: the jump back to rest after the last throw is not part of it.
    trail->reset();
    trail->setVisible(true);
    const vq::Vec2 from = knife->position();
    const float height = vq::Director::instance().visibleSize().height;
    vq::FiniteTimeAction* flight = vq::MoveTo::create(knifeFlightTime, {from.x, from.y + height});
    const float spin = spinFor(knifeType);
    if (spin != 0) {
        flight = vq::Spawn::create({flight, vq::RotateBy::create(knifeFlightTime, spin)});
    }
    // Where the screen shows the board beyond the design area the flight's end is on screen: the
    // knife is hidden there while it waits to come back (an instant step, no time of its own).
    auto* throwSequence = vq::Sequence::create({flight, vq::CallFunc::create([this] { knife->setVisible(false); }),
                                                vq::DelayTime::create(kKnifeReturnDelay),
                                                vq::CallFunc::create([this] { resetKnife(); })});
    SoundManager::getInstance()->playKnifeThrow();
    knife->runAction(throwSequence);
}

void TappingGame::resetKnife() {
    if (!fruitHit && !Marvok::Config::isPausePopupEneabled) {
        LocalDataSaveManager::getInstance()->updateKnifeMissCount();
    }
    fruitHit = false;
    knife->setRotation(0);
    trail->setVisible(false);
    knife->stopAllActions();
    knife->setPosition(knifeRestPosition);
    knife->setVisible(true);
    knife->setColor(vq::Color3B::white());
    missShown = false;
    knifeThrown = false;
}

// Returns the seconds for one crossing, so a smaller number means a faster fruit. Score 4 gives
// exactly 1.0, 5 a draw from 0.8 to 1.2, 20 one from 0.7 to 1.0 and 45 one from 0.5 to 0.8.
float TappingGame::getFruitMoveSpeed() {
    const int score = LocalDataSaveManager::getInstance()->getCurrentGameScore();
    if (score <= kFixedPaceUpTo) return 1.0f;
    if (score <= kMediumPaceUpTo) return vq::randomFloat(0.8f, 1.2f);
    if (score <= kFastPaceUpTo) return vq::randomFloat(0.7f, 1.0f);
    return vq::randomFloat(0.5f, 0.8f);
}

void TappingGame::update(float) {
    if (knife && trail) trail->setPosition(knife->position());
    showMissSign();
}

float TappingGame::fruitReach() const {
    float reach = -std::numeric_limits<float>::infinity();
    if (!fruits) return reach;
    for (const core::FruitContainer& fruit : *fruits) {
        const vq::Sprite* sprite = fruit.getSprite();
        if (!fruit.isActive || !sprite) continue;
        // Half the diagonal: as high as the fruit's box can reach at any angle of its turn.
        const vq::Size size = sprite->contentSize();
        // sqrt, not hypot: IEEE rounds it alike on every CPU, so both replay the same frames.
        const float w = size.width * sprite->scaleX(), h = size.height * sprite->scaleY();
        const float half = 0.5f * std::sqrt(w * w + h * h);
        reach = std::max(reach, sprite->position().y + half);
    }
    return reach;
}

void TappingGame::showMissSign() {
    if (!knife || !knifeThrown || fruitHit || missShown || Marvok::Config::isPausePopupEneabled) return;
    if (getKnifeRect().minY() <= fruitReach()) return;
    missShown = true;
    knife->setColor(kMissTint);
    vq::Sprite* mark = vq::Sprite::create(Marvok::Config::SPR_MARK_X);
    mark->setPosition({knife->position().x, vq::Director::instance().visibleSize().height - kMissMarkInset});
    mark->setScale(0);
    layer->addChild(mark, kFruitZ);
    missMark = mark;
    mark->runAction(vq::Sequence::create(
        {vq::ScaleTo::create(kMarkPopTime, kMarkPop), vq::ScaleTo::create(kMarkSettleTime, 1),
         vq::DelayTime::create(kMarkStay), vq::ScaleTo::create(kMarkGoTime, 0), vq::CallFunc::create([this, mark] {
             if (missMark == mark) missMark = nullptr;
             mark->removeFromParent(true);
         })}));
}

vq::Rect TappingGame::getKnifeRect() const { return knife ? knife->boundingBox() : vq::Rect::zero(); }
