// The action base classes and the time accounting every timed action shares.
#include "vq/action.h"

#include <algorithm>
#include <cstddef>

#include "action/action_steps.h"

namespace vq {

void Action::startWithTarget(Node* target) {
    // The room action.h's comments count on: the manager's entry in the padding after the
    // reference count, a timed action's flag in the padding after the base's last field.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(Action, entry_) + sizeof entry_ <= sizeof(Ref), "the entry fills the count's padding");
#pragma GCC diagnostic pop
    target_ = target;
}

void Action::stop() { target_ = nullptr; }

void FiniteTimeAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    overshoot_ = 0;
    finished_ = false;
}

void FiniteTimeAction::step(float dt) {
    detail::ActionSteps::advance(this, dt, [this](float t) { update(t); });
}

bool FiniteTimeAction::isDone() const {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(FiniteTimeAction, finished_) < sizeof(Action), "the flag fills the base's padding");
#pragma GCC diagnostic pop
    return finished_;
}

}  // namespace vq
