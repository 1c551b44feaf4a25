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

}  // namespace vq::detail
