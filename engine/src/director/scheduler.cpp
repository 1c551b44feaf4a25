#include "director/scheduler.h"

#include <algorithm>

#include "action/time_tolerance.h"
#include "director/runtime.h"
#include "vq/node.h"

namespace vq::detail {

namespace {
constexpr std::size_t kReserve = 1024;
}

Scheduler::Scheduler() {
    updates_.reserve(kReserve);
    pendingUpdates_.reserve(64);
    timers_.reserve(kReserve);
}

Scheduler::~Scheduler() { clear(); }

// --- update() ---

void Scheduler::insertUpdate(const UpdateEntry& e) {
    auto at = std::upper_bound(updates_.begin(), updates_.end(), e,
                               [](const UpdateEntry& x, const UpdateEntry& y) {
                                   return x.priority != y.priority ? x.priority < y.priority
                                                                   : x.order < y.order;
                               });
    updates_.insert(at, e);
}

void Scheduler::scheduleUpdate(Node* node, int priority) {
    if (node->updateScheduled_) markUpdateRemoved(node);  // a new request replaces the old one
    node->updateScheduled_ = true;
    const UpdateEntry e{node, priority, nextOrder_++, false};
    if (steppingUpdates_) {
        pendingUpdates_.push_back(e);  // called from the next frame on
    } else {
        compactUpdates();
        insertUpdate(e);
    }
}

void Scheduler::markUpdateRemoved(Node* node) {
    for (auto& e : updates_)
        if (e.node == node && !e.removed) { e.removed = true; updatesDirty_ = true; }
    for (auto& e : pendingUpdates_)
        if (e.node == node && !e.removed) e.removed = true;
}

void Scheduler::unscheduleUpdate(Node* node) {
    if (!node->updateScheduled_) return;
    node->updateScheduled_ = false;
    markUpdateRemoved(node);
    if (!steppingUpdates_) compactUpdates();
}

void Scheduler::compactUpdates() {
    if (!updatesDirty_) return;
    updates_.erase(std::remove_if(updates_.begin(), updates_.end(),
                                  [](const UpdateEntry& e) { return e.removed; }),
                   updates_.end());
    updatesDirty_ = false;
}

void Scheduler::stepUpdates(float dt) {
    steppingUpdates_ = true;
    // New requests go to pendingUpdates_, so updates_ keeps its size and order during the loop.
    for (std::size_t i = 0; i < updates_.size(); ++i) {
        if (updates_[i].removed) continue;
        Node* node = updates_[i].node;
        if (!node->isRunning()) continue;
        node->retain();  // update() may remove its own node
        node->update(dt);
        node->release();
    }
    steppingUpdates_ = false;
    compactUpdates();
    for (const auto& e : pendingUpdates_)
        if (!e.removed) insertUpdate(e);
    pendingUpdates_.clear();
}

// --- interval schedules ---

void Scheduler::schedule(Node* node, std::function<void(float)> fn, const std::string& key,
                         float interval, unsigned repeat, float delay, std::uint64_t frame) {
    unschedule(node, key);  // the same key again replaces it
    auto* t = new Timer{node,
                        key,
                        std::move(fn),
                        std::max(0.0f, interval),
                        std::max(0.0f, delay),
                        0.0,
                        repeat,
                        0,
                        delay > 0,
                        false,
                        frame};
    timers_.push_back(t);
    ++node->timerCount_;
}

void Scheduler::removeTimer(Timer* t) {
    if (t->removed) return;
    t->removed = true;
    --t->target->timerCount_;
    timersDirty_ = true;
}

void Scheduler::unschedule(Node* node, const std::string& key) {
    if (node->timerCount_ == 0) return;
    for (Timer* t : timers_)
        if (!t->removed && t->target == node && t->key == key) removeTimer(t);
    if (!steppingTimers_) compactTimers();
}

void Scheduler::unscheduleAll(Node* node) {
    unscheduleUpdate(node);
    if (node->timerCount_ == 0) return;
    for (Timer* t : timers_)
        if (!t->removed && t->target == node) removeTimer(t);
    if (!steppingTimers_) compactTimers();
}

bool Scheduler::isScheduled(const Node* node, const std::string& key) const {
    if (node->timerCount_ == 0) return false;
    for (const Timer* t : timers_)
        if (!t->removed && t->target == node && t->key == key) return true;
    return false;
}

void Scheduler::compactTimers() {
    if (!timersDirty_) return;
    // Timers are deleted only here, never while one of them may be running its function.
    std::size_t out = 0;
    for (Timer* t : timers_) {
        if (t->removed) delete t;
        else timers_[out++] = t;
    }
    timers_.resize(out);
    timersDirty_ = false;
}

void Scheduler::tick(Timer* t, float dt) {
    t->elapsed += dt;
    // A long frame may owe several calls of a short interval; each is made, in order.
    for (;;) {
        const double threshold = t->useDelay ? t->delay : t->interval;
        if (threshold > 0 && t->elapsed + kTimeEpsilon < threshold) return;
        const float arg = threshold > 0 ? float(threshold) : dt;
        t->elapsed = threshold > 0 ? std::max(0.0, t->elapsed - threshold) : 0.0;
        t->useDelay = false;
        ++t->fired;
        const bool last = t->repeat != Node::kRepeatForever && t->fired > t->repeat;
        if (last) removeTimer(t);  // before the call: the function may schedule the key again
        t->fn(arg);
        // An every-frame schedule calls once a frame, also in the frame its delay runs out.
        if (t->removed || t->interval <= 0) return;
    }
}

void Scheduler::stepTimers(float dt, std::uint64_t frame) {
    steppingTimers_ = true;
    // Timers added during the loop are appended (the Timer objects never move) and wait for the
    // next frame; removed ones are deleted by compactTimers after the loop.
    const std::size_t n = timers_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Timer* t = timers_[i];
        if (t->removed || t->addedFrame >= frame || !t->target->isRunning()) continue;
        Node* node = t->target;
        node->retain();
        tick(t, dt);
        node->release();
    }
    steppingTimers_ = false;
    compactTimers();
}

void Scheduler::clear() {
    // Removed entries may name nodes that are gone; live ones name live nodes.
    for (auto& e : updates_)
        if (!e.removed) e.node->updateScheduled_ = false;
    for (auto& e : pendingUpdates_)
        if (!e.removed) e.node->updateScheduled_ = false;
    updates_.clear();
    pendingUpdates_.clear();
    updatesDirty_ = false;
    for (Timer* t : timers_) {
        if (!t->removed) --t->target->timerCount_;
        delete t;
    }
    timers_.clear();
    timersDirty_ = false;
}

}  // namespace vq::detail
