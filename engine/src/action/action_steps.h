// Stepping the engine's own actions cheaply, with the same results.
//
// Most running actions are a few shapes: a repeat of a sequence of moves, a repeat of a turn.
// Two things make their steps cheap:
// - The exact class (ActionShape, set only by the classes' own create(), so never on a subclass)
//   picks the same member functions by a direct call instead of a chain of virtual ones.
// - The action manager's shortcut. Most steps of a repeat or a sequence only pass dt down to the
//   timed action they are at, which does not finish in that step; compounds keep no time of
//   their own, so stepping that action directly is the whole step, and the compounds' memory is
//   not touched. After every full step the manager asks for the action the next one would reach
//   (currentLeaf, which stamps it with the running action); the shortcut is taken while the
//   stamp holds, the action runs and it does not finish. Whatever moves a compound off its
//   current action (a sequence's or a repeat's restart or jump by update(), a stop of a
//   sequence, a repeat or a repeat forever) clears the stamp below it (leavePath), so a stale
//   shortcut is never taken.
// What runs is the same code on the same numbers in the same order, so every position and angle
// comes out the same to the bit; anything else (a subclass, a class of the game's) goes through
// step() and isDone() as before. tests/fuzz/actions_fuzz.cpp holds both shortcuts to that: random
// twin trees, one through the virtual functions only, changed from outside between frames.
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

    // The timed action without children that the next step of `running` reaches, stamped for
    // the shortcut; null if there is none (a class of the game's on the way, or nothing runs).
    static FiniteTimeAction* currentLeaf(Action* running);
    // Whether the next step of `running` by dt is stepInterval(leaf, dt) and nothing else.
    static bool steady(const Action* running, const FiniteTimeAction* leaf, float dt) {
        // The test advance() makes after adding dt, on the same numbers.
        return leaf->steadyFor_ == running && leaf->target_ && !leaf->finished_ &&
               !(leaf->elapsed_ + dt + kTimeEpsilon >= leaf->duration_);
    }
    // Whether stepping `leaf` only sets its node's position or angle (a move or a turn of the
    // engine's own), so that no code of the game's runs in its step.
    static bool onlySetsTransform(const FiniteTimeAction* leaf) {
        return leaf->shape_ == Shape::Move || leaf->shape_ == Shape::RotateBy;
    }
    // Clears the stamp of the current path below `action`, which is being left.
    static void leavePath(Action* action);

    // step() of a timed action without children (Shape Interval, Move, RotateBy).
    static void stepInterval(FiniteTimeAction* a, float dt);

    // The shortcut's step of a move or a turn that steady() said does not finish in it: the
    // time added and the position or angle set, as advance() and update() make them.
    static void stepSteadyTransform(FiniteTimeAction* a, float dt) {
        a->elapsed_ += dt;
        const float t = float(a->elapsed_ / a->duration_);
        if (a->shape_ == Shape::Move) move(static_cast<MoveTo*>(a), t);
        else turn(static_cast<RotateBy*>(a), t);
    }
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

private:
    // Follows the current action down the compounds a step would run through; calls `leaf` on
    // the timed action at the end if every compound on the way runs unfinished.
    template <class Leaf>
    static void followPath(Action* a, Leaf leaf);
};

}  // namespace vq::detail
