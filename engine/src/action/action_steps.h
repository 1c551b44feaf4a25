// Stepping the engine's own actions cheaply, with the same results: the exact class
// (ActionShape, set only by the classes' own create(), so never on a subclass) picks the same
// member functions by a direct call instead of a chain of virtual ones. What runs is the same
// code on the same numbers in the same order, so every position and angle comes out the same to
// the bit (tests/fuzz/actions_fuzz.cpp steps twins through both paths); anything else (a
// subclass, a class of the game's) goes through step() and isDone().
#pragma once

#include <utility>

#include "action/time_tolerance.h"
#include "vq/action.h"
#include "vq/node.h"

namespace vq::detail {

struct ActionSteps {
    using Shape = ActionShape;

    // makeAutoreleased<T>, marked as exactly a T: only a class's own create() calls it.
    template <class T, class... Args>
    static T* make(Shape shape, Args&&... args) {
        T* action = makeAutoreleased<T>(std::forward<Args>(args)...);
        if (action) action->shape_ = shape;
        return action;
    }

    // action->step(dt), as its class does it.
    static void step(Action* action, float dt);

    // action->isDone(): the engine's finite actions all answer finished_.
    static bool done(const Action* action) {
        switch (action->shape_) {
            case Shape::Other: return action->isDone();
            case Shape::RepeatForever: return false;
            default: return static_cast<const FiniteTimeAction*>(action)->finished_;
        }
    }

    // step() of a timed action without children (Shape Interval, Move, RotateBy).
    static void stepInterval(FiniteTimeAction* a, float dt);

    // MoveTo::update and RotateBy::update.
    static void move(MoveTo* a, float t) {
        if (a->target_) a->target_->setPosition(t == 1 ? a->to_ : a->from_ + (a->to_ - a->from_) * t);
    }
    static void turn(RotateBy* a, float t) {
        if (a->target_) a->target_->setRotation(t == 1 ? a->start_ + a->delta_ : a->start_ + a->delta_ * t);
    }

    // FiniteTimeAction::step with `update` for update(t): the time accounting of every timed
    // action that has no children.
    template <class Update>
    static void advance(FiniteTimeAction* a, float dt, Update update) {
        if (a->finished_) return;
        // Accumulated in double: float sums of 1/60 drift enough to miss the end by a frame.
        a->elapsed_ += dt;
        if (a->elapsed_ + kTimeEpsilon >= a->duration_) {
            a->finished_ = true;
            a->overshoot_ = leftover(a->elapsed_, a->duration_);
            update(1.0f);
        } else {
            update(float(a->elapsed_ / a->duration_));
        }
    }
};

}  // namespace vq::detail
