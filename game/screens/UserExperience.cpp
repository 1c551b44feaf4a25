/*
 * Starts one endless hand animation when the overlay enters the stage. The kind is stored in a
 * static before the overlay is built, and entry reads it to choose which group to hide and which
 * gesture to play. Positions come from marker nodes in the layout, so moving a marker there moves
 * the gesture. If the hand or a marker is missing, the groups are still switched but the hand does
 * not move.
 */
#include "screens/UserExperience.h"

#include "core/GUIIDs.h"
#include "vq/action.h"

core::UserExperience UserExperience::userExpType = core::USER_EXP_TAPPING_GAME;

namespace {
// Tap hint: the hand shrinks over a second and snaps back.
constexpr float kTapDuration = 1.0f;
constexpr float kTapScale = 0.8f;
// Drag hint: the hand glides from start to end growing, then jumps back small.
constexpr float kDragDuration = 1.0f;
constexpr float kDragStartScale = 0.5f;
constexpr float kDragEndScale = 1.2f;
}  // namespace

vq::Scene* UserExperience::createScene(core::UserExperience kind) {
    // Must come before the build. The static holds just the latest kind, so an overlay made
    // earlier but not yet on stage would show this one too.
    userExpType = kind;
    return core::Screen<UserExperience>::createScene();
}

void UserExperience::onEnter() {
    vq::Node::onEnter();
    initBtnCallbackMapping();
    initMemberVars();
}

void UserExperience::initMemberVars() {
    handNode = findChild(this, Marvok::GUIIDs::NODE_UE_HAND);
    // Any kind other than the tapping game gets the drag hint.
    if (userExpType != core::USER_EXP_TAPPING_GAME) {
        showFruitWaveExp();
    } else {
        showTappingGameExp();
    }
}

void UserExperience::showTappingGameExp() {
    vq::Node* waveGroup = findChild(this, Marvok::GUIIDs::NODE_UE_FRUIT_WAVE);
    vq::Node* tapGroup = findChild(this, Marvok::GUIIDs::NODE_UE_TAPPING_GAME);
    if (waveGroup) waveGroup->setVisible(false);
    vq::Node* tapPos = findChild(tapGroup, Marvok::GUIIDs::NODE_UE_TAPPING_HAND_POS);
    if (!handNode || !tapPos) return;
    // The marker's position is relative to its group; the hand takes it as it is.
    handNode->setPosition(tapPos->position());
    // The second scale has zero length, so it acts as a jump: after the first round, each cycle
    // shrinks from 1.0 to 0.8 in a second and snaps back.
    handNode->runAction(vq::RepeatForever::create(
        vq::Sequence::create({vq::ScaleTo::create(kTapDuration, kTapScale),
                              vq::ScaleTo::create(0.0f, 1.0f)})));
}

void UserExperience::showFruitWaveExp() {
    vq::Node* tapGroup = findChild(this, Marvok::GUIIDs::NODE_UE_TAPPING_GAME);
    vq::Node* waveGroup = findChild(this, Marvok::GUIIDs::NODE_UE_FRUIT_WAVE);
    if (tapGroup) tapGroup->setVisible(false);
    if (waveGroup) waveGroup->setVisible(true);
    // The tap group has a marker with this same id, so the search starts at the wave group and not
    // at the overlay.
    vq::Node* start = findChild(waveGroup, Marvok::GUIIDs::NODE_UE_TAPPING_HAND_POS);
    vq::Node* end = findChild(waveGroup, Marvok::GUIIDs::NODE_UE_FRUIT_WAVE_HAND_POS_END);
    if (!handNode || !start || !end) return;
    const vq::Vec2 from = start->position();
    const vq::Vec2 to = end->position();
    handNode->setPosition(from);
    handNode->setScale(kDragStartScale);
    // Each Spawn runs its move and scale together. Halfway through the drag the hand is midway
    // between the markers at scale 0.85; the zero-length pair then puts it back at the start at
    // 0.5 for the next round.
    handNode->runAction(vq::RepeatForever::create(vq::Sequence::create(
        {vq::Spawn::create({vq::MoveTo::create(kDragDuration, to),
                            vq::ScaleTo::create(kDragDuration, kDragEndScale)}),
         vq::Spawn::create(
             {vq::MoveTo::create(0.0f, from), vq::ScaleTo::create(0.0f, kDragStartScale)})})));
}
