#include "director/action_manager.h"

#include <algorithm>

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
    entries_.push_back(Entry{action, target, frame, false});
    ++target->actionCount_;
}

bool ActionManager::contains(const Action* action) const {
    for (const auto& e : entries_)
        if (e.action == action) return true;
    return false;
}

void ActionManager::removeAt(std::size_t i) {
    Action* action = entries_[i].action;
    Node* target = entries_[i].target;
    entries_[i].action = nullptr;
    --target->actionCount_;
    dirty_ = true;
    // stop() clears the action's target, which also tells a sequence or repeat whose call-back
    // is running right now to go no further.
    if (entries_[i].started) action->stop();
    action->release();
    if (!stepping_) compact();
}

void ActionManager::remove(Action* action, const Node* target) {
    if (!action) return;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].action != action) continue;
        if (!target || entries_[i].target == target) removeAt(i);
        return;  // an action runs at most once
    }
}

void ActionManager::removeAllFromTarget(Node* target) {
    if (target->actionCount_ == 0) return;
    const bool wasStepping = stepping_;
    stepping_ = true;  // compact once at the end, not per removal
    for (std::size_t i = 0; i < entries_.size() && target->actionCount_ > 0; ++i)
        if (entries_[i].action && entries_[i].target == target) removeAt(i);
    stepping_ = wasStepping;
    if (!stepping_) compact();
}

void ActionManager::compact() {
    if (!dirty_) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.action == nullptr; }),
                   entries_.end());
    dirty_ = false;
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
        action->retain();
        target->retain();
        if (!entries_[i].started) {
            entries_[i].started = true;
            action->startWithTarget(target);
        }
        action->step(dt);
        if (entries_[i].action == action && action->isDone()) removeAt(i);
        target->release();
        action->release();
    }
    stepping_ = false;
    compact();
}

void ActionManager::clear() {
    stepping_ = true;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].action) removeAt(i);
    stepping_ = false;
    compact();
}

}  // namespace vq::detail
