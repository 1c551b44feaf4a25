// The tapping game: one fruit at a time slides to and fro along one of three stacked rows, and a
// tap throws the knife straight up from its rest position. A throw that cuts nothing counts as a
// knife miss when the knife comes back; the gameplay scene ends the game on the first one.
//
// A member object of the gameplay scene, which prepares it, forwards frames and finished taps,
// and does the collision test and the cutting itself. All sprites live in the tapping layer.
#pragma once

#include "core/Types.h"
#include "gameplay/FruitGenerator.h"
#include "vq/math.h"

namespace vq {
class MotionStreak;
class Sprite;
}  // namespace vq

class TappingGame final : public FruitGenerator {
public:
    // Tuning.
    static constexpr int kRowCount = 3;
    static constexpr float kRowSpacing = 100;      // rows above the spawn point, lowest first
    static constexpr float kKnifeFlightTime = 0.5f;
    static constexpr float kKnifeReturnDelay = 0.1f;  // after the flight, before the reset
    static constexpr float kKnifeSpin = 360;        // degrees per throw for the spinning knives
    static constexpr float kFruitTurnPerLeg = 90;   // degrees clockwise per leg of the slide
    static constexpr float kTrailFade = 0.2f, kTrailMinSegment = 10, kTrailStroke = 10;
    // A throw that can no longer cut anything shows it at once: once the knife is above the
    // fruit's reach it turns red and a red X pops where it is about to leave the top of the board.
    // Looks only: the miss still counts when the knife comes back, and nothing waits for the sign.
    static constexpr float kMissMarkInset = 120;  // the X's centre below the top: under the score

    TappingGame() = default;

    // Knife and trail, then the spawn end.
    void initMemberVars() override;
    void initilizeKnife();
    void updateKnifeTrailColor();
    // Three row starts: the layer's spawn point and 100 and 200 units above it.
    void initSpawnPoints();
    // Appends n empty records to the fruit list.
    void inittilizeFruits(int n);
    // A new fruit in record `slot`, in the next row, starting on the other side than the last.
    void spawnFruits(int slot);
    // Slides the record's sprite to its target and back forever, turning as it goes.
    void animateLeftRight(core::FruitContainer fruit);
    // Throws the knife straight up by the visible height. The argument is not used.
    void throwKnife(float unused);
    // The end of a throw: a miss if nothing was cut (and the pause popup is not open), then the
    // knife goes back to rest, upright.
    void resetKnife();
    // The duration of one leg of the slide for the current score.
    float getFruitMoveSpeed();
    // The trail follows the knife; a throw that can no longer cut shows its miss.
    void update(float dt) override;
    core::UserExperience userExperienceKind() const override { return core::USER_EXP_TAPPING_GAME; }
    // A new fruit in the first record, replacing the one on screen.
    void resetGame() override { spawnFruits(0); }
    // The knife's bounding box in the layer's coordinates (empty before preparation).
    vq::Rect getKnifeRect() const;

    // Set by the scene when a tap ends, just before throwKnife; cleared by resetKnife. While it
    // is set the scene ignores touches.
    bool knifeThrown = false;
    // Set by the scene's collision pass when the knife cuts; read and cleared by resetKnife.
    bool fruitHit = false;

    // Read-only views for tools and tests.
    vq::Sprite* getKnife() const { return knife; }
    vq::MotionStreak* getTrail() const { return trail; }
    core::KnifeType getKnifeType() const { return knifeType; }
    vq::Vec2 getKnifeRestPosition() const { return knifeRestPosition; }
    vq::Vec2 getSpawnEnd() const { return spawnEnd; }
    int getRowIndex() const { return rowIndex; }
    bool isStartAtSpawnPoint() const { return startAtSpawnPoint; }
    // The X of the throw under way, while it shows (null otherwise).
    vq::Sprite* getMissMark() const { return missMark; }

private:
    void showMissSign();
    // The highest point the fruit on the board may reach, turning as it slides (-infinity if none).
    float fruitReach() const;
    bool missShown = false;                // the throw under way shows its miss
    vq::Sprite* missMark = nullptr;        // child of the layer while it shows
    int rowIndex = 0;
    bool startAtSpawnPoint = true;
    float knifeFlightTime = kKnifeFlightTime;
    vq::Sprite* knife = nullptr;           // child of the layer
    core::KnifeType knifeType = core::KNIFE_NORMAL;
    vq::MotionStreak* trail = nullptr;     // child of the layer
    vq::Vec2 knifeRestPosition;
    vq::Vec2 spawnEnd;
};
