// The fruit wave: waves of one or two fruits fly across the screen on curved paths in a fixed
// 38-step pattern. A press below the touch border puts the knife under the finger; a drag of more
// than the swipe distance, or the release, throws it 1000 units that way in 0.5 s. A fruit that
// ends its flight uncut is lost; once the player has thrown at least once, losses hide the three
// miss icons and the fourth sets the game-over flag.
//
// A member object of the gameplay scene, which prepares it, forwards frames and touches, tests
// the knife against the fruits, cuts (then calls resetKnife) and shows the game over popup.
// Every sprite of the mode (fruits, knife, trail, X marks) is a child of the wave layer.
#pragma once

#include <vector>

#include "core/Types.h"
#include "gameplay/FruitGenerator.h"
#include "vq/math.h"

namespace vq {
class MotionStreak;
class Node;
class Sprite;
struct Touch;
}  // namespace vq

class FruitWaveMode final : public FruitGenerator {
public:
    // Tuning.
    static constexpr float kSwipeDistance = 50;
    static constexpr float kFlightTime = 2.0f;
    static constexpr float kFlightRise = 200;        // second control point above the start
    static constexpr float kFruitTurnTo = 1080;      // rotate-to target during a flight
    static constexpr float kKnifeFlightTime = 0.5f;
    static constexpr float kKnifeFlightDistance = 1000;
    static constexpr float kKnifeTurnTo = 1080;      // rotate-to target of the spinning knives
    static constexpr float kMarkInset = 20;          // X mark distance from the edge
    static constexpr float kMarkPeakScale = 1.2f, kMarkStepTime = 0.2f;
    static constexpr int kLeftSpawnPoints = 4, kRightSpawnPoints = 4, kMissIcons = 3;
    static constexpr int kMissLimit = 3;             // the loss after this many ends the game
    static constexpr float kTrailFade = 0.2f, kTrailMinSegment = 10, kTrailStroke = 10;

    FruitWaveMode();

    // Knife type, touch border, miss icons, knife and trail (both hidden).
    void initMemberVars() override;
    // The eight spawn points "spawnPoint1".."spawnPoint8" of the layer, in that order.
    void initSpawnPoints();

    // Starts the next wave if the playfield holds no fruit.
    void spawnFruits();
    void spawnFromLeft(int n);
    void spawnFromRight(int n);
    // A fruit ended its flight uncut.
    void cbOnBezierActionComplete(int tag);
    void onFruitMissed();
    void updateFruitMissHUD();
    void showMissFruitSign(vq::Vec2 position);
    void cbOnMarkAnimFinished(vq::Node* mark);

    void onTouchBegan(const std::vector<vq::Touch*>& touches);
    void onTouchMoved(const std::vector<vq::Touch*>& touches);
    void onTouchEnded(const std::vector<vq::Touch*>& touches);
    void cbOnKnifeActionFinished();

    // The knife's bounding box while it is shown; the empty rectangle at the origin otherwise,
    // which the scene reads as "no knife in play".
    vq::Rect getKnifeRect() const;
    // Stops and hides the knife and its trail.
    void resetKnife();
    void resetFruitMissHUD();
    // The game is over (the fourth loss, or the scene's game over): the knife goes at once, even
    // in flight, and until resetGame nothing more is lost, counted or spawned.
    void endGame() override;
    // The touch that holds the knife under the finger can no longer end as a throw (a popup
    // opened over the game): the knife goes; one already thrown flies on.
    void cancelTouch() override;
    // After a rewarded continue: an empty playfield, all icons back, the pattern from its start.
    void resetGame() override;
    // The trail follows the shown knife.
    void update(float dt) override;
    core::UserExperience userExperienceKind() const override { return core::USER_EXP_FRUIT_WAVE; }

    // Read-only views for tools and tests.
    vq::Sprite* getKnife() const { return knife; }
    vq::MotionStreak* getTrail() const { return trail; }
    const std::vector<vq::Node*>& getMissIcons() const { return missIcons; }
    const std::vector<core::SpawnFruitFrom>& getWavePattern() const { return wavePattern; }
    int getPatternIndex() const { return patternIndex; }
    bool isStarted() const { return started; }
    bool isEnded() const { return ended; }
    bool isKnifeThrown() const { return knifeThrown; }
    vq::Vec2 getTouchBorder() const { return touchBorder; }
    core::KnifeType getKnifeType() const { return knifeType; }

private:
    // One fruit from spawn point `index`, flying to the other edge.
    void spawnOne(int index, bool fromLeft);

    float swipeDistance = kSwipeDistance;
    float flightTime = kFlightTime;
    int nextLeftSpawnPoint = 0;
    int nextRightSpawnPoint = kLeftSpawnPoints;
    int fruitsPerLeftSpawn = 1;
    int fruitsPerRightSpawn = 1;
    std::vector<core::SpawnFruitFrom> wavePattern;
    std::vector<vq::Node*> missIcons;  // in the layout; not owned
    int patternIndex = 0;
    int nextTag = 0;
    bool started = false;
    bool ended = false;                 // from endGame to resetGame
    vq::Sprite* knife = nullptr;        // child of the layer
    vq::MotionStreak* trail = nullptr;  // child of the layer
    core::KnifeType knifeType = core::KNIFE_NORMAL;
    vq::Vec2 touchBorder;
    bool knifeThrown = false;
};
