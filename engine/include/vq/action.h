// Actions: timed changes of a node, stepped by the frame loop.
//
// Timing contract: an action started in frame F gets its first step in frame F+1. Time is
// accumulated from the steps' dt; an action of duration d ends in the step whose accumulated
// time reaches d (within 1e-5 s): at 60 frames a second a 0.5 s action ends in its 30th step and
// is then at its end value exactly. A sequence hands the time left over to its next action in the
// same step, so instant actions (call-backs) right after a timed one run in the step it ends.
// Running actions are retained by the action manager; a node removed with cleanup stops them.
// A call-back may remove its own node or stop its own action: the action lives until it returns.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "vq/base.h"
#include "vq/math.h"

namespace vq {

class Node;
namespace detail {
class ActionManager;
struct ActionSteps;
// Which of the engine's own classes an action is, exactly (set by their create()), so that the
// frame step can call their step() without a virtual call; Other takes the virtual path.
enum class ActionShape : std::uint8_t { Other, Interval, Move, RotateBy, Sequence, Repeat, RepeatForever };
}  // namespace detail

class Action : public Ref {
public:
    virtual void startWithTarget(Node* target);
    virtual void stop();
    // Advances by dt seconds of frame time.
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    Node* target() const { return target_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

private:
    friend class detail::ActionManager;
    friend struct detail::ActionSteps;
    // The action manager's bookkeeping while the action runs: its entry there (first, so that it
    // takes the room the reference count leaves), and the next action started on the same node.
    static constexpr std::uint32_t kNotRunning = 0xffffffffu;
    std::uint32_t entry_ = kNotRunning;

protected:
    Node* target_ = nullptr;  // not retained: the node owns its actions' lifetime

private:
    Action* nextOnTarget_ = nullptr;

protected:
    int tag_ = -1;

private:
    detail::ActionShape shape_ = detail::ActionShape::Other;
};

// An action with a duration, driven through update(t) with t going 0 -> 1.
class FiniteTimeAction : public Action {
public:
    float duration() const { return duration_; }
    // Sets progress t in [0, 1].
    virtual void update(float t) = 0;
    void step(float dt) override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    // Seconds of dt left over after the step in which the action finished (for sequences).
    float overshoot() const { return overshoot_; }

protected:
    friend struct detail::ActionSteps;
    bool initDuration(float d) { duration_ = d; return true; }
    bool finished_ = false;  // reached its end value in a step (first: it fits beside the base's)
    float duration_ = 0;
    float overshoot_ = 0;
    double elapsed_ = 0;
};

class MoveTo : public FiniteTimeAction {
public:
    static MoveTo* create(float duration, Vec2 to);
    bool init(float duration, Vec2 to);
    void startWithTarget(Node* target) override;
    void update(float t) override;
private:
    friend struct detail::ActionSteps;
    Vec2 from_, to_;
};

// Turns to an absolute angle (degrees, clockwise) along the shorter way: the start angle is
// taken modulo 360 (keeping its sign, like fmod), then a difference above 180 is reduced by 360
// once and one below -180 raised by 360 once.
class RotateTo : public FiniteTimeAction {
public:
    static RotateTo* create(float duration, float angle);
    bool init(float duration, float angle);
    void startWithTarget(Node* target) override;
    void update(float t) override;
private:
    float to_ = 0, start_ = 0, diff_ = 0;
};

class RotateBy : public FiniteTimeAction {
public:
    static RotateBy* create(float duration, float deltaAngle);
    bool init(float duration, float deltaAngle);
    void startWithTarget(Node* target) override;
    void update(float t) override;
private:
    friend struct detail::ActionSteps;
    float delta_ = 0, start_ = 0;
};

class ScaleTo : public FiniteTimeAction {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    bool init(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
private:
    float fromX_ = 1, fromY_ = 1, toX_ = 1, toY_ = 1;
};

class FadeTo : public FiniteTimeAction {
public:
    static FadeTo* create(float duration, std::uint8_t opacity);
    bool init(float duration, std::uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
private:
    std::uint8_t from_ = 255, to_ = 255;
};

// Moves in a straight line to `to` while adding `jumps` arcs of the given height:
// y += height * 4 * f * (1 - f) with f = fract(t * jumps).
class JumpTo : public FiniteTimeAction {
public:
    static JumpTo* create(float duration, Vec2 to, float height, int jumps);
    bool init(float duration, Vec2 to, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(float t) override;
private:
    Vec2 from_, to_;
    float height_ = 0;
    int jumps_ = 1;
};

struct BezierConfig {
    Vec2 control1, control2, end;
};

// A cubic Bezier from the node's position at start, through the two control points, to `end`
// (all absolute).
class BezierTo : public FiniteTimeAction {
public:
    static BezierTo* create(float duration, const BezierConfig& config);
    bool init(float duration, const BezierConfig& config);
    void startWithTarget(Node* target) override;
    void update(float t) override;
private:
    Vec2 from_;
    BezierConfig config_;
};

class DelayTime : public FiniteTimeAction {
public:
    static DelayTime* create(float duration);
    bool init(float duration) { return initDuration(duration); }
    void update(float) override {}
};

// Runs a function once, as an instant action (duration 0).
class CallFunc : public FiniteTimeAction {
public:
    static CallFunc* create(std::function<void()> fn);
    bool init(std::function<void()> fn);
    void startWithTarget(Node* target) override;
    void update(float t) override;
private:
    std::function<void()> fn_;
    bool called_ = false;
};

// Eases an inner action's progress.
class EaseAction : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    FiniteTimeAction* inner() const { return inner_.get(); }
protected:
    bool initInner(FiniteTimeAction* inner);
    virtual float ease(float t) const = 0;
    RefPtr<FiniteTimeAction> inner_;
};

class EaseBounceInOut : public EaseAction {
public:
    static EaseBounceInOut* create(FiniteTimeAction* inner);
    bool init(FiniteTimeAction* inner) { return initInner(inner); }
protected:
    float ease(float t) const override;
};

// Elastic easing with a period (0.3 by default); In, Out and InOut variants.
class EaseElastic : public EaseAction {
public:
    enum class Mode { In, Out, InOut };
    static EaseElastic* create(FiniteTimeAction* inner, Mode mode, float period = 0.3f);
    bool init(FiniteTimeAction* inner, Mode mode, float period);
protected:
    float ease(float t) const override;
private:
    Mode mode_ = Mode::Out;
    float period_ = 0.3f;
};

// Runs its actions one after the other.
class Sequence : public FiniteTimeAction {
public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    bool init(std::initializer_list<FiniteTimeAction*> actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;
    void update(float t) override;
private:
    friend struct detail::ActionSteps;
    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::size_t current_ = 0;
};

// Runs its actions together; lasts as long as the longest.
class Spawn : public FiniteTimeAction {
public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    bool init(std::initializer_list<FiniteTimeAction*> actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;
    void update(float t) override;
private:
    std::vector<RefPtr<FiniteTimeAction>> actions_;
};

// Runs an action n times in a row.
class Repeat : public FiniteTimeAction {
public:
    static Repeat* create(FiniteTimeAction* inner, unsigned times);
    bool init(FiniteTimeAction* inner, unsigned times);
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;
    void update(float t) override;
private:
    friend struct detail::ActionSteps;
    RefPtr<FiniteTimeAction> inner_;
    unsigned times_ = 1, done_ = 0;
};

class RepeatForever : public Action {
public:
    static RepeatForever* create(FiniteTimeAction* inner);
    bool init(FiniteTimeAction* inner);
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }
private:
    friend struct detail::ActionSteps;
    RefPtr<FiniteTimeAction> inner_;
};

}  // namespace vq
