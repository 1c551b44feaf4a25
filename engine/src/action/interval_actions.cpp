// Timed actions that change one property of their node from its value at start to an end
// value. update(1) always sets the end value itself, not start + delta * 1; other values of t,
// also outside [0, 1] (elastic easing overshoots), interpolate.
#include <cmath>

#include "action/action_steps.h"
#include "vq/action.h"
#include "vq/node.h"

namespace vq {

namespace {
using detail::ActionSteps;
using Shape = ActionSteps::Shape;
}  // namespace

namespace detail {

// The qualified update() calls for Move and RotateBy bypass virtual dispatch, so an action that
// overrides update() of either class must carry Shape::Interval to land in the default branch.
void ActionSteps::stepInterval(FiniteTimeAction* a, float dt) {
    switch (a->shape_) {
        case Shape::Move: {
            auto* move = static_cast<MoveTo*>(a);
            advance(a, dt, [move](float t) { move->MoveTo::update(t); });
            return;
        }
        case Shape::RotateBy: {
            auto* turn = static_cast<RotateBy*>(a);
            advance(a, dt, [turn](float t) { turn->RotateBy::update(t); });
            return;
        }
        default:
            advance(a, dt, [a](float t) { a->update(t); });
    }
}

}  // namespace detail

// --- MoveTo ---
MoveTo* MoveTo::create(float duration, Vec2 to) {
    return ActionSteps::make<MoveTo>(Shape::Move, duration, to);
}
bool MoveTo::init(float duration, Vec2 to) {
    to_ = to;
    return initDuration(duration);
}
void MoveTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    // Read at start and not in init(), so the move begins wherever the node is by then, also on
    // each run of a repeat.
    from_ = target->position();
}
void MoveTo::update(float t) { ActionSteps::move(this, t); }

// --- RotateTo ---
RotateTo* RotateTo::create(float duration, float angle) {
    return ActionSteps::make<RotateTo>(Shape::Interval, duration, angle);
}
bool RotateTo::init(float duration, float angle) {
    to_ = angle;
    return initDuration(duration);
}
// Turns the short way round. From 350 to 10 the difference is -340, which becomes 20, and the node
// ends at 370, the same direction as 10. One correction of 360 is enough for a to_ in [-180, 180],
// because fmod leaves start_ strictly between -360 and 360.
void RotateTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    start_ = std::fmod(target->rotation(), 360.0f);  // keeps the sign: -270 stays -270
    diff_ = to_ - start_;
    if (diff_ > 180) diff_ -= 360;
    if (diff_ < -180) diff_ += 360;
}
void RotateTo::update(float t) {
    if (!target_) return;
    target_->setRotation(start_ + diff_ * (t == 1 ? 1.0f : t));
}

// --- RotateBy ---
RotateBy* RotateBy::create(float duration, float deltaAngle) {
    return ActionSteps::make<RotateBy>(Shape::RotateBy, duration, deltaAngle);
}
bool RotateBy::init(float duration, float deltaAngle) {
    delta_ = deltaAngle;
    return initDuration(duration);
}
void RotateBy::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    // The rotation is taken as it is, without reducing it to one turn. Each start adds to the
    // angle reached so far, so four runs of 90 turn the node by 360.
    start_ = target->rotation();
}
void RotateBy::update(float t) { ActionSteps::turn(this, t); }

// --- ScaleTo ---
ScaleTo* ScaleTo::create(float duration, float scale) {
    return ActionSteps::make<ScaleTo>(Shape::Interval, duration, scale, scale);
}
ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return ActionSteps::make<ScaleTo>(Shape::Interval, duration, scaleX, scaleY);
}
bool ScaleTo::init(float duration, float scaleX, float scaleY) {
    toX_ = scaleX;
    toY_ = scaleY;
    return initDuration(duration);
}
void ScaleTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    fromX_ = target->scaleX();
    fromY_ = target->scaleY();
}
void ScaleTo::update(float t) {
    if (!target_) return;
    // The end scale is set directly because from + (to - from) can differ from to in the last bits
    // of a float.
    if (t == 1) {
        target_->setScaleX(toX_);
        target_->setScaleY(toY_);
    } else {
        target_->setScaleX(fromX_ + (toX_ - fromX_) * t);
        target_->setScaleY(fromY_ + (toY_ - fromY_) * t);
    }
}

// --- FadeTo ---
FadeTo* FadeTo::create(float duration, std::uint8_t opacity) {
    return ActionSteps::make<FadeTo>(Shape::Interval, duration, opacity);
}
bool FadeTo::init(float duration, std::uint8_t opacity) {
    to_ = opacity;
    return initDuration(duration);
}
void FadeTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    from_ = target->opacity();
}
void FadeTo::update(float t) {
    if (!target_) return;
    if (t == 1) {
        target_->setOpacity(to_);
        return;
    }
    // Eased progress may leave [0, 1] (elastic): clamp to what opacity can hold.
    const float v = std::round(float(from_) + (float(to_) - float(from_)) * t);
    // The limits are applied before the cast because converting a float outside the range of the
    // integer type is undefined. From 0 to 255 with t = 1.1 the value is about 281 and is held at
    // 255.
    target_->setOpacity(std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v));
}

// --- JumpTo ---
JumpTo* JumpTo::create(float duration, Vec2 to, float height, int jumps) {
    return ActionSteps::make<JumpTo>(Shape::Interval, duration, to, height, jumps);
}
bool JumpTo::init(float duration, Vec2 to, float height, int jumps) {
    to_ = to;
    height_ = height;
    jumps_ = jumps;
    return initDuration(duration);
}
void JumpTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    from_ = target->position();
}
// Moves along the straight line from from_ to to_ and adds one arc per jump to y. With zero jumps
// f stays 0 and only the line is left.
void JumpTo::update(float t) {
    if (!target_) return;
    if (t == 1) {
        target_->setPosition(to_);
        return;
    }
    const float ft = t * float(jumps_);
    // The position within the current jump. Subtracting the floor keeps it from going negative
    // even for t below 0, so an easing that overshoots does not turn the arcs upside down.
    const float f = ft - std::floor(ft);
    Vec2 p = from_ + (to_ - from_) * t;
    // 4f(1 - f) is 0 at both ends of a jump and 1 in the middle. With 2 jumps, t = 0.25 gives f =
    // 0.5 and the full height, and t = 0.5 gives f = 0, back on the line.
    p.y += height_ * 4 * f * (1 - f);
    target_->setPosition(p);
}

// --- BezierTo ---
BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    return ActionSteps::make<BezierTo>(Shape::Interval, duration, config);
}
bool BezierTo::init(float duration, const BezierConfig& config) {
    config_ = config;
    return initDuration(duration);
}
void BezierTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    from_ = target->position();
}
void BezierTo::update(float t) {
    if (!target_) return;
    if (t == 1) {
        target_->setPosition(config_.end);
        return;
    }
    const float u = 1 - t;
    // The cubic Bezier weights of start, two control points and end. They add up to 1 for any t:
    // at 0.5 they are 0.125, 0.375, 0.375 and 0.125, and at 0 only from_ counts.
    const float b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    target_->setPosition(from_ * b0 + config_.control1 * b1 + config_.control2 * b2 +
                         config_.end * b3);
}

// --- DelayTime, CallFunc ---
DelayTime* DelayTime::create(float duration) {
    return ActionSteps::make<DelayTime>(Shape::Interval, duration);
}

CallFunc* CallFunc::create(std::function<void()> fn) {
    return ActionSteps::make<CallFunc>(Shape::Interval, std::move(fn));
}
bool CallFunc::init(std::function<void()> fn) {
    fn_ = std::move(fn);
    // With no duration the call happens in the step that reaches this action, without waiting a
    // frame.
    return initDuration(0);
}
void CallFunc::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    called_ = false;  // once per start, so a repeat calls it again
}
void CallFunc::update(float t) {
    // Progress below 1 does nothing. called_ is needed because update(1) can arrive more than once
    // for one start, for example from a Spawn inside an easing.
    if (t < 1 || called_ || !fn_) return;
    // Set before the call, so that an update arriving while the function runs cannot call it a
    // second time.
    called_ = true;
    // Whoever steps this action keeps it alive for the call: the function may stop it or
    // remove its node.
    fn_();
}

}  // namespace vq
