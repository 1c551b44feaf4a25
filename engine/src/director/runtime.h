// The frame loop's services, reached by nodes and by the director. They live for the whole
// process (never destroyed, so nodes released by static destructors at exit still find them).
#pragma once

#include "director/action_manager.h"
#include "director/scheduler.h"

namespace vq::detail {

Scheduler& scheduler();
ActionManager& actionManager();

// Actions use a tolerance when deciding that accumulated time has reached a duration, so that
// 30 steps of float(1/60) end a 0.5 s action.
constexpr double kTimeEpsilon = 1e-5;

// The time an action that just finished leaves for the next one. What is within the tolerance
// is rounding of the summed frame steps, not time: dropping it lets the next action of a
// sequence or repeat start exactly on its start value (30 steps of float(1/60) overshoot 0.5 s
// by 4e-8 s).
inline float leftover(double elapsed, double duration) {
    const double over = elapsed - duration;
    return over > kTimeEpsilon ? float(over) : 0.0f;
}

}  // namespace vq::detail
