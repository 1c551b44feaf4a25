// The action base classes and the time accounting every timed action shares.
#include "vq/action.h"

#include <algorithm>

#include "director/runtime.h"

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
    if (finished_) return;
    // Accumulated in double: float sums of 1/60 drift enough to miss the end by a frame.
    elapsed_ += dt;
    if (elapsed_ + detail::kTimeEpsilon >= duration_) {
        finished_ = true;
        overshoot_ = detail::leftover(elapsed_, duration_);
        update(1.0f);
    } else {
        update(float(elapsed_ / duration_));
    }
}

bool FiniteTimeAction::isDone() const { return finished_; }

}  // namespace vq
