// Easing: an inner action driven through update() with a reshaped progress. The curves are the
// usual ones; every curve gives exactly 0 at t = 0 and exactly 1 at t = 1, so the inner action
// ends on its end value.
#include <cmath>

#include "action/action_steps.h"
#include "vq/action.h"

namespace vq {

namespace {
using detail::ActionSteps;
using Shape = ActionSteps::Shape;
}  // namespace

namespace {

constexpr float kTwoPi = 2 * kPi;

// Four pieces of one parabola, each shifted to its own low point: 0, 0.75, 0.9375 and 0.984375.
// Neighbouring pieces meet at 1. For t = 0.5 the second applies and gives 0.015625 + 0.75 =
// 0.765625.
float bounceOut(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

}  // namespace

bool EaseAction::initInner(FiniteTimeAction* inner) {
    if (!inner) return false;
    inner_ = inner;
    return initDuration(inner->duration());
}

void EaseAction::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    inner_->startWithTarget(target);
}

void EaseAction::stop() {
    inner_->stop();
    FiniteTimeAction::stop();
}

void EaseAction::update(float t) {
    if (!target_) return;
    // The ends do not go through ease(), as a curve may miss them slightly: elastic Out with
    // period 0.3 gives about 1.0005 at t = 1, and the inner action sets its end value only for
    // exactly 1.
    inner_->update(t <= 0 ? 0.0f : t >= 1 ? 1.0f : ease(t));
}

EaseBounceInOut* EaseBounceInOut::create(FiniteTimeAction* inner) {
    return ActionSteps::make<EaseBounceInOut>(Shape::Interval, inner);
}

// The first half is bounceOut mirrored in time and value, the second half the plain curve, each at
// half size. They meet at 0.5.
float EaseBounceInOut::ease(float t) const {
    if (t < 0.5f) return (1 - bounceOut(1 - 2 * t)) * 0.5f;
    return bounceOut(2 * t - 1) * 0.5f + 0.5f;
}

EaseElastic* EaseElastic::create(FiniteTimeAction* inner, Mode mode, float period) {
    return ActionSteps::make<EaseElastic>(Shape::Interval, inner, mode, period);
}

bool EaseElastic::init(FiniteTimeAction* inner, Mode mode, float period) {
    mode_ = mode;
    // ease() divides by the period, so zero and negative values are replaced.
    period_ = period > 0 ? period : 0.3f;
    return initInner(inner);
}

float EaseElastic::ease(float t) const {
    // A quarter period of shift puts the sine at -1 where the decay factor is 1. Out thus starts
    // at exactly 1 - 1 = 0, In ends at 1, and the halves of InOut meet at 0.5.
    const float s = period_ / 4;
    switch (mode_) {
        case Mode::In: {
            const float u = t - 1;
            return -std::pow(2.0f, 10 * u) * std::sin((u - s) * kTwoPi / period_);
        }
        case Mode::Out:
            return std::pow(2.0f, -10 * t) * std::sin((t - s) * kTwoPi / period_) + 1;
        case Mode::InOut: {
            const float u = 2 * t - 1;
            if (u < 0) return -0.5f * std::pow(2.0f, 10 * u) * std::sin((u - s) * kTwoPi / period_);
            return std::pow(2.0f, -10 * u) * std::sin((u - s) * kTwoPi / period_) * 0.5f + 1;
        }
    }
    return t;
}

}  // namespace vq
