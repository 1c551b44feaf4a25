#include "action/action_manager.h"

#include "action/action_steps.h"
#include "vq/action.h"
#include "vq/log.h"
#include "vq/node.h"

namespace vq::detail {

ActionManager::ActionManager() { entries_.reserve(2048); }

void ActionManager::add(Action* action, Node* target, std::uint64_t frame) {
    if (contains(action)) {
        log("action: an action that is already running was started again; ignored");
        return;
    }
    action->retain();
    action->entry_ = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back(Entry{action, target, frame, false});
    ++target->actionCount_;
    action->nextOnTarget_ = nullptr;
    (target->lastAction_ ? target->lastAction_->nextOnTarget_ : target->firstAction_) = action;
    target->lastAction_ = action;
}

bool ActionManager::contains(const Action* action) const { return action->entry_ != Action::kNotRunning; }

void ActionManager::removeAt(std::size_t i) {
    Action* action = entries_[i].action;
    Node* target = entries_[i].target;
    entries_[i].action = nullptr;
    ++removed_;
    --target->actionCount_;
    // A node runs a few actions: finding the one before is a short walk.
    Action* before = nullptr;
    for (Action* a = target->firstAction_; a != action; a = a->nextOnTarget_) before = a;
    (before ? before->nextOnTarget_ : target->firstAction_) = action->nextOnTarget_;
    if (target->lastAction_ == action) target->lastAction_ = before;
    action->nextOnTarget_ = nullptr;
    action->entry_ = Action::kNotRunning;
    // stop() clears the action's target, which also tells a sequence or repeat whose call-back
    // is running right now to go no further.
    if (entries_[i].started) action->stop();
    // The action being stepped lives until its step returns (its call-back may stop it): one
    // reference waits for that; any more (stopped, started and stopped again) go now.
    if (action == stepped_ && !releaseStepped_) releaseStepped_ = true;
    else action->release();
}

void ActionManager::remove(Action* action, const Node* target) {
    if (!action || !contains(action)) return;
    const std::size_t i = action->entry_;
    if (!target || entries_[i].target == target) removeAt(i);
    compactIfSparse();
}

void ActionManager::removeAllFromTarget(Node* target) {
    // From the first started on; a stop() that starts or stops others on the node is followed.
    while (target->firstAction_) removeAt(target->firstAction_->entry_);
    compactIfSparse();
}

void ActionManager::compactIfSparse() {
    if (!stepping_ && removed_ > 64 && removed_ * 2 > entries_.size()) compact();
}

void ActionManager::compact() {
    if (removed_ == 0) return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i].action) continue;
        if (out != i) {
            entries_[out] = entries_[i];
            entries_[out].action->entry_ = static_cast<std::uint32_t>(out);
        }
        ++out;
    }
    entries_.resize(out);
    removed_ = 0;
}

void ActionManager::step(float dt, std::uint64_t frame) {
    stepping_ = true;
    // Actions started during the loop are appended with this frame's number and wait; the vector
    // may grow (so entries are re-read by index after each call) but never shrinks until the end.
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Action* action = entries_[i].action;
        if (!action || entries_[i].addedFrame >= frame) continue;
        Node* target = entries_[i].target;
        if (!target->isRunning()) continue;  // off stage: waits, keeps its progress
        stepped_ = action;
        target->retain();
        if (!entries_[i].started) {
            entries_[i].started = true;
            action->startWithTarget(target);
        }
        ActionSteps::step(action, dt);
        if (entries_[i].action == action && ActionSteps::done(action)) removeAt(i);
        target->release();
        stepped_ = nullptr;
        if (releaseStepped_) {
            releaseStepped_ = false;
            action->release();
        }
    }
    stepping_ = false;
    if (removed_ == entries_.size()) compact();
    else compactIfSparse();
}

void ActionManager::clear() {
    // Called from inside a step (a reset in a call-back), the list must keep its length until
    // the step's loop is over; the step compacts it then.
    const bool inStep = stepping_;
    stepping_ = true;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].action) removeAt(i);
    stepping_ = inStep;
    if (!inStep) compact();
}

}  // namespace vq::detail
