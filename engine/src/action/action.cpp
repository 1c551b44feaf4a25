// The action base classes and the time accounting every timed action shares.
#include "vq/action.h"

#include <algorithm>

#include "action/action_steps.h"

namespace vq {

void Action::startWithTarget(Node* target) { target_ = target; }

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

bool FiniteTimeAction::isDone() const { return finished_; }

}  // namespace vq
