/*
 * Runs a repeating pattern of fruit waves and one reusable knife on the borrowed fruit list. A
 * wave starts only once the list is empty; a flight that runs out calls back with its tag, which
 * counts the loss and takes the record out, making room for the next wave. A press shows the
 * knife, a long drag or the release throws it, and the end of its flight hides it, so its
 * visibility and knifeThrown together tell whether it is idle, held or flying. initSpawnPoints
 * fills the scene's list and so needs initPointers first.
 */
#include "gameplay/FruitWaveMode.h"

#include <cmath>

#include "core/Config.h"
#include "core/GUIIDs.h"
#include "core/Utils.h"
#include "services/LocalDataSaveManager.h"
#include "services/SoundManager.h"
#include "vq/action.h"
#include "vq/director.h"
#include "vq/event.h"
#include "vq/node.h"
#include "vq/sprite.h"
#include "vq/streak.h"

namespace {

constexpr core::SpawnFruitFrom L = core::SPAWN_FROM_LEFT;
constexpr core::SpawnFruitFrom R = core::SPAWN_FROM_RIGHT;
constexpr core::SpawnFruitFrom B = core::SPAWN_FROM_BOTH;

// 38 steps: 15 left, 15 right, 8 pairs; 46 fruits per pass, then it starts over.
const core::SpawnFruitFrom kWavePattern[] = {
    L, R, L, R, L, R, B,     //
    L, R, L, R, L, R, B,     //
    L, R, L, R, L, R, B,     //
    L, R, L, R, L, R, B, B,  //
    L, R, L, R, B,           //
    L, R, B, B,
};

float visibleWidth() { return vq::Director::instance().visibleSize().width; }

// The knives that fly without turning point along their flight; the others spin.
bool pointsAlongFlight(core::KnifeType type) {
    // A stored value outside the listed knives also gives true, which suits the normal knife
    // picture it is shown with.
    return type != core::KNIFE_KITCHEN && type != core::KNIFE_PROFESSIONAL &&
           type != core::KNIFE_CURVE;
}

}  // namespace

FruitWaveMode::FruitWaveMode() : wavePattern(std::begin(kWavePattern), std::end(kWavePattern)) {
    missIcons.reserve(kMissIcons);
}

void FruitWaveMode::initMemberVars() {
    knifeType = LocalDataSaveManager::getInstance()->getSelectedKnife();
    touchBorder = positionOf(Marvok::GUIIDs::NODE_TOUCH_BORDER);
    missIcons.clear();
    for (int i = 1; i <= kMissIcons; ++i) {
        // A missing icon is stored as null rather than skipped, so loss n still finds icon n at
        // index n - 1.
        missIcons.push_back(childOf(Marvok::GUIIDs::SPR_MISS_FRUITS + core::Utils::to_string(i)));
    }
    knife = getKnifeSpriteFromType(knifeType);
    layer->addChild(knife, kKnifeZ);
    // Hidden means no knife in play: the touch handlers and getKnifeRect read the visibility as
    // state.
    knife->setVisible(false);
    trail = vq::MotionStreak::create(kTrailFade, kTrailMinSegment, kTrailStroke,
                                     vq::Color3B::white(), Marvok::Config::KNIFE_TRAIL_SPR);
    layer->addChild(trail, kKnifeZ);
    trail->setVisible(false);
}

void FruitWaveMode::initSpawnPoints() {
    for (int i = 1; i <= kLeftSpawnPoints + kRightSpawnPoints; ++i) {
        spawnPoints->push_back(positionOf(Marvok::GUIIDs::NODE_SPAWN + core::Utils::to_string(i)));
    }
}

void FruitWaveMode::spawnFruits() {
    // Repeated calls are harmless: while one fruit of the last wave is still listed, neither a
    // fruit is made nor the pattern moved on.
    if (ended || !fruits->empty()) return;
    switch (wavePattern[patternIndex]) {
        case core::SPAWN_FROM_LEFT: spawnFromLeft(fruitsPerLeftSpawn); break;
        case core::SPAWN_FROM_RIGHT: spawnFromRight(fruitsPerRightSpawn); break;
        case core::SPAWN_FROM_BOTH:
            spawnFromLeft(fruitsPerLeftSpawn);
            spawnFromRight(fruitsPerRightSpawn);
            break;
        default: break;  // an unknown step spawns nothing
    }
    // After the last step, index 37, the increment gives 38, the pattern's size, and the next wave
    // starts again at step 0.
    if (++patternIndex >= static_cast<int>(wavePattern.size())) patternIndex = 0;
}

void FruitWaveMode::spawnFromLeft(int n) {
    for (int i = 0; i < n; ++i) {
        spawnOne(nextLeftSpawnPoint, true);
        // Left waves cycle through indices 0 to 3 and right waves through 4 to 7, each side with
        // its own counter, so a wave from one side does not shift the other.
        if (++nextLeftSpawnPoint >= kLeftSpawnPoints) nextLeftSpawnPoint = 0;
    }
}

void FruitWaveMode::spawnFromRight(int) {
    spawnOne(nextRightSpawnPoint, false);
    if (++nextRightSpawnPoint >= kLeftSpawnPoints + kRightSpawnPoints) {
        nextRightSpawnPoint = kLeftSpawnPoints;
    }
}

void FruitWaveMode::spawnOne(int index, bool fromLeft) {
    if (index < 0 || static_cast<std::size_t>(index) >= spawnPoints->size()) return;
    // The record keeps the raw draw, so a 5 stays 5 there although its picture is the pineapple.
    const int kind = drawFruitKind();
    vq::Sprite* sprite = getFruitSpriteFromIndex(static_cast<core::FRUIT_TYPE>(kind));
    const vq::Vec2 start = (*spawnPoints)[index];
    sprite->setPosition(start);

    core::FruitContainer fruit;
    fruit.isActive = true;
    fruit.fruitType = kind;
    fruit.setSprite(sprite);
    // The callback captures this number, not a pointer to the record, because push_back and erase
    // on the list can move records while the fruit flies.
    const int tag = nextTag;
    fruit.setTagCount(tag);
    fruits->push_back(fruit);

    const float width = visibleWidth();
    vq::BezierConfig path;
    path.control1 = start;
    // With the first control point on the start, the curve peaks at 4/9 of kFlightRise, two thirds
    // into the flight: about 89 units above the start, not 200.
    path.control2 = {width / 2, start.y + kFlightRise};
    path.end = {fromLeft ? width : 0.0f, start.y};
    auto* flight = vq::Spawn::create({vq::BezierTo::create(flightTime, path),
                                      vq::RotateTo::create(flightTime, kFruitTurnTo)});
    sprite->runAction(vq::Sequence::create(
        {flight, vq::CallFunc::create([this, tag] { cbOnBezierActionComplete(tag); })}));

    layer->addChild(sprite, kFruitZ);
    ++nextTag;
}

void FruitWaveMode::cbOnBezierActionComplete(int tag) {
    // The loss is counted first because it may be the one that ends the game, which the next check
    // must already see. An uncounted loss, such as one before the first throw, still removes the
    // fruit below, or the next wave could not start.
    onFruitMissed();
    // After the last loss the fruits stay where they landed.
    if (ended || LocalDataSaveManager::getInstance()->isGameOver()) return;
    for (auto it = fruits->begin(); it != fruits->end(); ++it) {
        if (it->getTagCount() != tag) continue;
        if (vq::Sprite* sprite = it->getSprite()) {
            showMissFruitSign(sprite->position());
            layer->removeChild(sprite, true);
            it->setSprite(nullptr);
        }
        fruits->erase(it);
        // The erase has invalidated the iterator, so the loop must not go on.
        return;
    }
}

void FruitWaveMode::onFruitMissed() {
    if (!started || ended || Marvok::Config::isPausePopupEneabled) return;
    LocalDataSaveManager::getInstance()->updateFruitMissCount();
    updateFruitMissHUD();
}

void FruitWaveMode::updateFruitMissHUD() {
    const int misses = LocalDataSaveManager::getInstance()->getFruitMisCount();
    // Losses 1 to 3 hide icons 0 to 2; the fourth has no icon left and ends the game.
    if (misses > kMissLimit) {
        LocalDataSaveManager::getInstance()->setGameOver(true);
        endGame();
    } else if (misses >= 1 && static_cast<std::size_t>(misses) <= missIcons.size()) {
        if (vq::Node* icon = missIcons[misses - 1]) icon->setVisible(false);
    }
}

void FruitWaveMode::showMissFruitSign(vq::Vec2 position) {
    // Flights end at x = 0 or at the full width, so the sign of x tells the edge: at a width of
    // 1280 the mark stands at 20 or 1260.
    const float x = position.x <= 0 ? kMarkInset : visibleWidth() - kMarkInset;
    vq::Sprite* mark = vq::Sprite::create(Marvok::Config::SPR_MARK_X);
    mark->setPosition(x, position.y);
    layer->addChild(mark, kFruitZ);
    mark->runAction(vq::Sequence::create(
        {vq::ScaleTo::create(kMarkStepTime, kMarkPeakScale), vq::ScaleTo::create(kMarkStepTime, 0),
         vq::CallFunc::create([this, mark] { cbOnMarkAnimFinished(mark); })}));
}

void FruitWaveMode::cbOnMarkAnimFinished(vq::Node* mark) { layer->removeChild(mark, true); }

void FruitWaveMode::onTouchBegan(const std::vector<vq::Touch*>& touches) {
    if (touches.empty() || !knife) return;
    // One knife at a time: a press during a flight is ignored until resetKnife hides the knife.
    if (knife->isVisible()) return;  // a knife is already in play
    const vq::Vec2 at = touches[0]->location;
    if (at.y > touchBorder.y) return;
    knife->setPosition(at);
    knife->setVisible(true);
    knifeThrown = false;
    trail->setPosition(knife->position());
}

void FruitWaveMode::onTouchMoved(const std::vector<vq::Touch*>& touches) {
    if (touches.empty() || !knife || knifeThrown) return;
    // A long drag throws without waiting for the release. The later release then finds knifeThrown
    // set and does nothing, so one touch gives one throw. A drag without a shown knife is turned
    // away in onTouchEnded.
    if (knife->position().distance(touches[0]->location) > swipeDistance) onTouchEnded(touches);
}

void FruitWaveMode::onTouchEnded(const std::vector<vq::Touch*>& touches) {
    if (touches.empty() || !knife) return;
    if (!knife->isVisible() || knifeThrown) return;
    // From the first throw on losses count, and resetGame leaves this set, so after a continue
    // they count at once.
    started = true;
    knifeThrown = true;
    trail->reset();

    const vq::Vec2 from = knife->position();
    // Only the direction of the drag matters, not its length: from (300, 100) to (360, 100) it is
    // (1, 0), so the knife flies to (1300, 100) with a heading of 90 degrees.
    const vq::Vec2 direction = (touches[0]->location - from).normalized();
    vq::FiniteTimeAction* flight =
        vq::MoveTo::create(kKnifeFlightTime, from + direction * kKnifeFlightDistance);
    if (pointsAlongFlight(knifeType)) {
        // The picture points up at rotation 0 and angles turn clockwise, so the heading of d is
        // atan2(d.x, d.y); a release at the press point (d zero) leaves it upright.
        const float heading = direction == vq::Vec2() ? 0.0f
                                                      : vq::radiansToDegrees(std::atan2(direction.x, direction.y));
        knife->setRotation(heading);
    } else {
        flight = vq::Spawn::create({flight, vq::RotateTo::create(kKnifeFlightTime, kKnifeTurnTo)});
    }
    SoundManager::getInstance()->playKnifeThrow();
    knife->runAction(vq::Sequence::create(
        {flight, vq::CallFunc::create([this] { cbOnKnifeActionFinished(); })}));
    trail->setVisible(true);
}

void FruitWaveMode::cbOnKnifeActionFinished() { resetKnife(); }

vq::Rect FruitWaveMode::getKnifeRect() const {
    return knife && knife->isVisible() ? knife->boundingBox() : vq::Rect::zero();
}

void FruitWaveMode::resetKnife() {
    if (!knife) return;
    // Stopping the actions also drops the pending end-of-flight callback, which could otherwise
    // hide a knife shown by a later press.
    knife->stopAllActions();
    knife->setVisible(false);
    trail->setVisible(false);
}

void FruitWaveMode::endGame() {
    // Fruits in the air fly on; their callbacks still come, but this flag keeps them from being
    // counted or removed.
    ended = true;
    resetKnife();
}

void FruitWaveMode::cancelTouch() {
    if (knife && knife->isVisible() && !knifeThrown) resetKnife();
}

void FruitWaveMode::resetFruitMissHUD() {
    for (vq::Node* icon : missIcons) {
        if (icon) icon->setVisible(true);
    }
}

void FruitWaveMode::resetGame() {
    // The order matters: spawnFruits returns early unless the list is empty and ended is false.
    // The spawn point counters and tags run on from where they were.
    resetFruitSprites();
    resetFruitMissHUD();
    patternIndex = 0;
    ended = false;
    spawnFruits();
}

void FruitWaveMode::update(float) {
    if (knife && knife->isVisible()) trail->setPosition(knife->position());
}
