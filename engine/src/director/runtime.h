// The frame loop's services, reached by nodes and by the director. They live for the whole
// process (never destroyed, so nodes released by static destructors at exit still find them).
#pragma once

#include "action/action_manager.h"
#include "director/scheduler.h"

namespace vq::detail {

Scheduler& scheduler();
ActionManager& actionManager();

}  // namespace vq::detail
