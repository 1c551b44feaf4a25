// When accumulated frame time has reached a duration: actions, interval schedules and the fade
// all decide it the same way.
#pragma once

namespace vq::detail {

// The tolerance, so that 30 steps of float(1/60) end a 0.5 s action.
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
