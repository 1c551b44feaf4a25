// Actions made of actions. Stepping hands each child the frame's dt; a child that finishes
// passes its leftover time on (Sequence, Repeat) in the same step. After every child step the
// compound checks that it has not been stopped meanwhile (a call-back that stopped its node's
// actions or removed the node): stop() clears target_, and then nothing more runs.
//
// update(t) is only used when a compound sits inside an easing; it maps the eased progress onto
// the children by time. A sequence or repeat keeps no time of its own (its children do).
#include <algorithm>
#include <cmath>

#include "action/action_steps.h"
#include "vq/action.h"

namespace vq {

namespace {
using detail::ActionSteps;
using Shape = ActionSteps::Shape;

// Takes a double and narrows it only after clamping, so that rounding, or progress outside [0, 1],
// cannot push a child beyond its start or end.
float clamp01(double v) { return float(v < 0 ? 0 : v > 1 ? 1 : v); }
}  // namespace

namespace detail {

// The qualified calls go straight to the named class's step() instead of through virtual dispatch.
// The casts hold only because make() tags an action with its exact class, so a new shape needs a
// case here and a matching create().
void ActionSteps::step(Action* action, float dt) {
    switch (action->shape_) {
        case Shape::Other: action->step(dt); return;
        case Shape::RepeatForever: static_cast<RepeatForever*>(action)->RepeatForever::step(dt); return;
        case Shape::Sequence: static_cast<Sequence*>(action)->Sequence::step(dt); return;
        case Shape::Repeat: static_cast<Repeat*>(action)->Repeat::step(dt); return;
        case Shape::Interval:
        case Shape::Move:
        case Shape::RotateBy: stepInterval(static_cast<FiniteTimeAction*>(action), dt); return;
    }
}

}  // namespace detail

// --- Sequence ---

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return ActionSteps::make<Sequence>(Shape::Sequence, actions);
}

// Null entries are skipped. The sum of the durations is the time scale update() uses to place each
// child.
bool Sequence::init(std::initializer_list<FiniteTimeAction*> actions) {
    float total = 0;
    actions_.reserve(actions.size());
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        actions_.emplace_back(a);
        total += a->duration();
    }
    return initDuration(total);
}

void Sequence::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    current_ = 0;
    if (!actions_.empty()) actions_[0]->startWithTarget(target);
}

void Sequence::stop() {
    // In step(), earlier children were stopped as they finished and later ones have not been
    // started, so just the current one can need stopping. After the last child current_ equals the
    // size, hence the bounds test.
    if (current_ < actions_.size() && !actions_[current_]->isDone()) actions_[current_]->stop();
    FiniteTimeAction::stop();
}

void Sequence::step(float dt) {
    if (finished_ || !target_) return;
    float left = dt;
    // One frame can cross several children: with 0.05 s left in the first and a dt of 0.1, the
    // second starts and is stepped by 0.05 at once. An empty sequence skips the loop and passes on
    // the whole dt.
    while (current_ < actions_.size()) {
        FiniteTimeAction* a = actions_[current_].get();
        ActionSteps::step(a, left);
        if (!target_) return;  // stopped by a call-back inside the step
        if (!ActionSteps::done(a)) return;
        left = a->overshoot();
        a->stop();
        if (++current_ < actions_.size()) actions_[current_]->startWithTarget(target_);
    }
    finished_ = true;
    overshoot_ = left;
}

bool Sequence::isDone() const { return finished_; }

// Children of 1 s and 3 s at t = 0.5 give at = 2: the first is completed, the second started and
// given (2 - 1) / 3. current_ never moves back, so if t falls again the current child is held at
// its start.
void Sequence::update(float t) {
    if (!target_) return;
    const double at = double(t) * duration_;
    double begin = 0;
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        FiniteTimeAction* a = actions_[i].get();
        const double d = a->duration();
        if (i > current_) {
            if (at < begin) return;
            // A jump in t may pass over whole children; each still gets its start and its final
            // update(1), in order, so the next one starts from the finished state.
            actions_[current_]->update(1);
            if (!target_) return;
            current_ = i;
            a->startWithTarget(target_);
        }
        if (i == current_) {
            const bool last = i + 1 == actions_.size();
            if (at < begin + d || last) {
                // The total is a float sum while begin is summed in double, so at t == 1 the last
                // child is given exactly 1 rather than a quotient that may round below it. A zero
                // duration goes straight to 1, avoiding a division by zero.
                a->update(d > 0 ? (last && t == 1 ? 1.0f : clamp01((at - begin) / d)) : 1.0f);
                return;
            }
        }
        begin += d;
    }
}

// --- Spawn ---

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return makeAutoreleased<Spawn>(actions);
}

bool Spawn::init(std::initializer_list<FiniteTimeAction*> actions) {
    float longest = 0;
    actions_.reserve(actions.size());
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        actions_.emplace_back(a);
        longest = std::max(longest, a->duration());
    }
    return initDuration(longest);
}

void Spawn::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    for (auto& a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
    for (auto& a : actions_)
        if (!a->isDone()) a->stop();
    FiniteTimeAction::stop();
}

void Spawn::step(float dt) {
    if (finished_ || !target_) return;
    elapsed_ += dt;
    bool all = true;
    for (auto& a : actions_) {
        if (ActionSteps::done(a.get())) continue;
        ActionSteps::step(a.get(), dt);
        if (!target_) return;
        all = all && ActionSteps::done(a.get());
    }
    if (all) {
        finished_ = true;
        // Measured against the longest child: for children of 0.2 s and 0.5 s ending at 0.55 s,
        // 0.05 s is passed on, not the shorter one's 0.35 s.
        overshoot_ = detail::leftover(elapsed_, duration_);
    }
}

bool Spawn::isDone() const { return finished_; }

void Spawn::update(float t) {
    if (!target_) return;
    const double at = double(t) * duration_;
    for (auto& a : actions_) {
        const double d = a->duration();
        // A shorter child stays at its end while the others go on: with 1 s and 4 s at t = 0.5,
        // they get 1 and 0.5.
        a->update(t == 1 || d <= 0 ? 1.0f : float(std::min(1.0, at / d)));
        if (!target_) return;
    }
}

// --- Repeat ---

Repeat* Repeat::create(FiniteTimeAction* inner, unsigned times) {
    return ActionSteps::make<Repeat>(Shape::Repeat, inner, times);
}

bool Repeat::init(FiniteTimeAction* inner, unsigned times) {
    // A null inner action makes init fail, so the other methods use inner_ unchecked. Zero times
    // is allowed: the inner action is never started and the first step finishes, passing on its
    // whole dt.
    if (!inner) return false;
    inner_ = inner;
    times_ = times;
    return initDuration(inner->duration() * float(times));
}

void Repeat::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = 0;
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    if (done_ < times_ && !inner_->isDone()) inner_->stop();
    FiniteTimeAction::stop();
}

void Repeat::step(float dt) {
    if (finished_ || !target_) return;
    float left = dt;
    while (done_ < times_) {
        ActionSteps::step(inner_.get(), left);
        if (!target_) return;
        if (!ActionSteps::done(inner_.get())) return;
        // Must be read before the restart below, because startWithTarget() on this same object
        // sets its overshoot back to 0.
        left = inner_->overshoot();
        inner_->stop();
        if (++done_ < times_) inner_->startWithTarget(target_);
    }
    finished_ = true;
    overshoot_ = left;
}

bool Repeat::isDone() const { return finished_; }

void Repeat::update(float t) {
    if (!target_ || times_ == 0) return;
    const double at = double(t) * times_;
    // With 4 times and t = 0.6, at is 2.4: two rounds are completed and the third gets 0.4. The
    // max keeps a negative value out of the unsigned conversion, which would be undefined.
    const unsigned whole = t == 1 ? times_ : unsigned(std::max(0.0, std::floor(at)));
    while (done_ < whole && done_ < times_) {
        inner_->update(1);
        if (!target_) return;
        if (++done_ < times_) inner_->startWithTarget(target_);
    }
    if (done_ < times_) inner_->update(clamp01(at - done_));
}

// --- RepeatForever ---

RepeatForever* RepeatForever::create(FiniteTimeAction* inner) {
    return ActionSteps::make<RepeatForever>(Shape::RepeatForever, inner);
}

bool RepeatForever::init(FiniteTimeAction* inner) {
    if (!inner) return false;
    inner_ = inner;
    return true;
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    // No isDone() test as in Repeat: step() restarts the inner action as soon as it finishes, so
    // between steps it is always under way.
    inner_->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    if (!target_) return;
    float left = dt;
    // A dt of 0.5 over a 0.2 s inner action completes two rounds and leaves the third 0.1 s in. A
    // zero-duration inner action hands back all of left each round, so left alone would not end
    // the loop; the duration test does.
    for (;;) {
        ActionSteps::step(inner_.get(), left);
        if (!target_) return;
        if (!ActionSteps::done(inner_.get())) return;
        left = inner_->overshoot();
        inner_->stop();
        inner_->startWithTarget(target_);
        // An instant (or near instant) inner action runs once per frame, not in an endless loop.
        if (left <= 0 || inner_->duration() <= detail::kTimeEpsilon) return;
    }
}

}  // namespace vq
