// Actions at frame precision: when they end, their end values, the rotate-to rule, the shapes of
// jumps and curves, composition and easing, the manager's ownership, and the engine's own
// actions stepping exactly as the virtual functions do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core_fixtures.h"
#include "node_looks.h"
#include "vq/action.h"

namespace vq::test {
namespace {

using ActionTest = CoreTest;

struct EndCase {
    float duration;
    float dt;
    int steps;  // the step in which it ends
};

class ActionEnds : public CoreTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ActionEnds, InTheStepThatReachesItsDurationExactlyOnTarget) {
    const EndCase c = GetParam();
    Node* n = Node::create();
    stage()->addChild(n);
    int calledAt = -1;
    Vec2 atCall;
    int frame = 0;
    n->runAction(Sequence::create({MoveTo::create(c.duration, {480, 800}), CallFunc::create([&] {
                                       calledAt = frame;
                                       atCall = n->position();
                                   })}));
    for (frame = 1; frame < c.steps; ++frame) Director::instance().drawFrame(c.dt);
    EXPECT_NE(n->position(), Vec2(480, 800)) << "ended early";
    EXPECT_EQ(calledAt, -1);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
    Director::instance().drawFrame(c.dt);
    EXPECT_EQ(n->position(), Vec2(480, 800));  // exactly, not within a tolerance
    EXPECT_EQ(calledAt, c.steps);              // the call-back ran in the same step
    EXPECT_EQ(atCall, Vec2(480, 800));
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, ActionEnds,
                         ::testing::Values(EndCase{0.5f, 1.0f / 60, 30}, EndCase{1.0f, 1.0f / 60, 60},
                                           EndCase{2.0f, 1.0f / 60, 120}, EndCase{0.1f, 1.0f / 60, 6},
                                           EndCase{0.8f, 1.0f / 60, 48}, EndCase{0.6f, 1.0f / 60, 36},
                                           EndCase{0.5f, 1.0f / 30, 15}, EndCase{0.2f, 0.05f, 4}));

TEST_F(ActionTest, FirstStepComesInTheFrameAfterTheStart) {
    Node* n = Node::create();
    stage()->addChild(n);
    n->runAction(MoveTo::create(0.5f, {30, 0}));  // between frames: steps from the next one
    frames(1);
    EXPECT_FLOAT_EQ(n->position().x, 1);

    // Started inside frame F (by a call-back): its first step is in F + 1.
    Node* m = Node::create();
    stage()->addChild(m);
    m->runAction(CallFunc::create([m] { m->runAction(MoveTo::create(0.5f, {30, 0})); }));
    frames(1);
    EXPECT_EQ(m->position().x, 0);
    frames(1);
    EXPECT_FLOAT_EQ(m->position().x, 1);
    frames(28);
    EXPECT_LT(m->position().x, 30);
    frames(1);
    EXPECT_EQ(m->position().x, 30);
}

TEST_F(ActionTest, SequenceCarriesLeftoverTimeIntoTheNextAction) {
    Node* n = Node::create();
    stage()->addChild(n);
    n->runAction(Sequence::create({MoveTo::create(0.25f, {100, 0}), MoveTo::create(0.25f, {200, 0})}));
    frames(2, 0.1f);
    EXPECT_NEAR(n->position().x, 80, 1e-3f);
    frames(1, 0.1f);  // 0.05 s of this step are left for the second move
    EXPECT_NEAR(n->position().x, 120, 1e-3f);
    frames(2, 0.1f);
    EXPECT_EQ(n->position().x, 200);
}

struct TurnCase {
    float start, target;
    float turn;  // the signed way it goes
    float end;   // where it stands at the end
};

class RotateToRule : public CoreTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(RotateToRule, TakesTheShorterWayFromTheStartModulo360) {
    const TurnCase c = GetParam();
    Node* n = Node::create();
    stage()->addChild(n);
    n->setRotation(c.start);
    n->runAction(RotateTo::create(0.5f, c.target));
    frames(15);
    EXPECT_NEAR(n->rotation(), std::fmod(c.start, 360.0f) + c.turn / 2, 1e-3f) << "halfway";
    frames(15);
    EXPECT_FLOAT_EQ(n->rotation(), c.end);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RotateToRule,
    ::testing::Values(TurnCase{350, 10, 20, 370}, TurnCase{10, 350, -20, -10},
                      TurnCase{720, 90, 90, 90}, TurnCase{-270, 90, 0, -270},
                      TurnCase{540, 0, -180, 0}, TurnCase{0, 1080, 720, 720},
                      TurnCase{0, -1080, -720, -720}, TurnCase{-90, 180, -90, -180},
                      TurnCase{190, 0, 170, 360}, TurnCase{45, 45, 0, 45},
                      TurnCase{0, 180, 180, 180}));

TEST_F(ActionTest, RotateByAndScaleToAndFadeToEndOnTheirValues) {
    Node* n = Node::create();
    stage()->addChild(n);
    n->setRotation(30);
    n->setOpacity(255);
    n->runAction(Spawn::create({RotateBy::create(0.5f, -360), ScaleTo::create(0.5f, 1.2f, 0.4f),
                                FadeTo::create(0.5f, 0)}));
    frames(10);  // a third of the way
    EXPECT_NEAR(n->rotation(), -90, 1e-3f);
    EXPECT_NEAR(n->scaleX(), 1.2f / 3 + 2.0f / 3, 1e-5f);
    EXPECT_NEAR(n->scaleY(), 0.4f / 3 + 2.0f / 3, 1e-5f);
    EXPECT_EQ(n->opacity(), 170);
    frames(20);
    EXPECT_FLOAT_EQ(n->rotation(), -330);
    EXPECT_EQ(n->scaleX(), 1.2f);
    EXPECT_EQ(n->scaleY(), 0.4f);
    EXPECT_EQ(n->opacity(), 0);
}

TEST_F(ActionTest, JumpToArcsAboveTheLineAndLandsOnTheTarget) {
    Node* n = Node::create();
    stage()->addChild(n);
    n->setPosition({0, 100});
    n->runAction(JumpTo::create(1.0f, {100, 0}, 50, 1));
    frames(15);  // t = 0.25: the line is at y 75, the arc adds 50 * 4 * 0.25 * 0.75
    EXPECT_NEAR(n->position().x, 25, 1e-3f);
    EXPECT_NEAR(n->position().y, 75 + 37.5f, 1e-3f);
    frames(15);  // t = 0.5: the peak
    EXPECT_NEAR(n->position().y, 50 + 50, 1e-3f);
    frames(30);
    EXPECT_EQ(n->position(), Vec2(100, 0));

    Node* two = Node::create();
    stage()->addChild(two);
    two->runAction(JumpTo::create(1.0f, {0, 0}, 20, 2));
    frames(15);  // t = 0.25: top of the first of two hops
    EXPECT_NEAR(two->position().y, 20, 1e-3f);
    frames(15);  // between the hops: on the line
    EXPECT_NEAR(two->position().y, 0, 1e-3f);
}

TEST_F(ActionTest, BezierToFollowsTheCubicThroughAbsoluteControlPoints) {
    Node* n = Node::create();
    stage()->addChild(n);
    const Vec2 p{0, 300};
    n->setPosition(p);
    n->runAction(BezierTo::create(2.0f, {p, {240, 500}, {480, 300}}));
    frames(80);  // t = 2/3: 3 * (1/3) * (4/9) * 200 above the start
    EXPECT_NEAR(n->position().y, 300 + 800.0f / 9, 1e-2f);
    frames(20);  // t = 5/6
    const float t = 5.0f / 6, u = 1 - t;
    EXPECT_NEAR(n->position().x, 3 * u * t * t * 240 + t * t * t * 480, 1e-2f);
    frames(20);
    EXPECT_EQ(n->position(), Vec2(480, 300));
}

TEST_F(ActionTest, SpawnLastsAsLongAsItsLongestAction) {
    Node* n = Node::create();
    stage()->addChild(n);
    bool done = false;
    n->runAction(Sequence::create({Spawn::create({MoveTo::create(0.5f, {10, 0}), RotateTo::create(1.0f, 90)}),
                                   CallFunc::create([&] { done = true; })}));
    frames(30);
    EXPECT_EQ(n->position(), Vec2(10, 0));
    EXPECT_FALSE(done);
    frames(29);
    EXPECT_FALSE(done);
    frames(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(n->rotation(), 90);
}

TEST_F(ActionTest, RepeatRunsItsActionNTimes) {
    Node* n = Node::create();
    stage()->addChild(n);
    std::vector<int> at;
    int frame = 0;
    n->runAction(Repeat::create(
        Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { at.push_back(frame); })}), 3));
    for (frame = 1; frame <= 40; ++frame) Director::instance().drawFrame(kFrame);
    EXPECT_EQ(at, (std::vector<int>{6, 12, 18}));
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, RepeatForeverGoesToAndFroWithoutDrift) {
    Node* n = Node::create();
    stage()->addChild(n);
    n->runAction(RepeatForever::create(
        Sequence::create({MoveTo::create(0.5f, {100, 0}), MoveTo::create(0.5f, {0, 0})})));
    // Each leg ends in its 30th step exactly on its turning point; the rounding of the summed
    // steps is not carried into the next leg, so nothing drifts.
    for (int leg = 1; leg <= 20; ++leg) {
        frames(29);
        EXPECT_GT(std::abs(n->position().x - (leg % 2 ? 100 : 0)), 1) << "leg " << leg;
        frames(1);
        EXPECT_EQ(n->position(), Vec2(leg % 2 ? 100 : 0, 0)) << "leg " << leg;
    }
    EXPECT_EQ(n->numberOfRunningActions(), 1u);

    // An endless repeat of an instant action runs it once per frame.
    int calls = 0;
    n->runAction(RepeatForever::create(CallFunc::create([&] { ++calls; })));
    frames(5);
    EXPECT_EQ(calls, 5);
}

struct EaseProbe {
    float t;
    float value;
};

// Drives ScaleTo(0 -> 1) over 1 s through an easing and samples the scale at t.
float easedAt(FiniteTimeAction* (*make)(FiniteTimeAction*), float t) {
    RefPtr<Node> n(Node::create());
    n->setScale(0);
    RefPtr<FiniteTimeAction> a(make(ScaleTo::create(1.0f, 1.0f)));
    a->startWithTarget(n.get());
    a->step(t);
    return n->scale();
}

TEST_F(ActionTest, EasingCurvesHitTheirTextbookValuesAndEndpoints) {
    auto bounce = +[](FiniteTimeAction* in) -> FiniteTimeAction* { return EaseBounceInOut::create(in); };
    auto out = +[](FiniteTimeAction* in) -> FiniteTimeAction* {
        return EaseElastic::create(in, EaseElastic::Mode::Out);
    };
    auto in = +[](FiniteTimeAction* inner) -> FiniteTimeAction* {
        return EaseElastic::create(inner, EaseElastic::Mode::In);
    };
    auto inOut = +[](FiniteTimeAction* inner) -> FiniteTimeAction* {
        return EaseElastic::create(inner, EaseElastic::Mode::InOut);
    };
    EXPECT_NEAR(easedAt(bounce, 0.25f), 0.1171875f, 1e-4f);
    EXPECT_NEAR(easedAt(bounce, 0.5f), 0.5f, 1e-5f);
    EXPECT_NEAR(easedAt(bounce, 0.75f), 1 - 0.1171875f, 1e-4f);
    // Out: 2^-1 * sin(pi/6) + 1 at t = 0.1 (period 0.3): overshoots.
    EXPECT_NEAR(easedAt(out, 0.1f), 1.25f, 1e-4f);
    // In mirrors Out: 1 - out(1 - t).
    EXPECT_NEAR(easedAt(in, 0.9f), -0.25f, 1e-4f);
    EXPECT_NEAR(easedAt(inOut, 0.5f), 0.5f, 1e-4f);  // sin(-pi/2) / 2 + 1
    EXPECT_NEAR(easedAt(inOut, 0.55f), 0.5f * std::pow(2.0f, -1.0f) * std::sin((0.1f - 0.075f) * 2 * kPi / 0.3f) + 1, 1e-4f);
    for (auto make : {bounce, out, in, inOut}) {
        EXPECT_EQ(easedAt(make, 1.0f), 1.0f);
        EXPECT_NEAR(easedAt(make, 1e-7f), 0.0f, 1e-3f);
    }
    autorelease_pool::drain();
}

TEST_F(ActionTest, EasedSequenceStillEndsOnItsEndValues) {
    Node* n = Node::create();
    stage()->addChild(n);
    bool called = false;
    n->runAction(EaseBounceInOut::create(Sequence::create(
        {MoveTo::create(0.25f, {50, 0}), MoveTo::create(0.25f, {50, 50}), CallFunc::create([&] { called = true; })})));
    frames(29);
    EXPECT_FALSE(called);
    frames(1);
    EXPECT_EQ(n->position(), Vec2(50, 50));
    EXPECT_TRUE(called);
}

class CountedDelay : public DelayTime {
public:
    bool* destroyed = nullptr;
    ~CountedDelay() override { *destroyed = true; }
};

TEST_F(ActionTest, FinishedAndStoppedActionsAreReleased) {
    Node* n = Node::create();
    stage()->addChild(n);
    bool finishedGone = false, stoppedGone = false;
    auto* finishing = makeAutoreleased<CountedDelay>(0.1f);
    finishing->destroyed = &finishedGone;
    auto* stopping = makeAutoreleased<CountedDelay>(5.0f);
    stopping->destroyed = &stoppedGone;
    n->runAction(finishing);
    n->runAction(stopping);
    frames(5);
    EXPECT_FALSE(finishedGone);
    frames(1);
    EXPECT_TRUE(finishedGone);
    EXPECT_FALSE(stoppedGone);
    n->stopAction(stopping);
    EXPECT_TRUE(stoppedGone);
}

// A call-back that stops its own action, starts it again and stops it again leaves no reference
// behind: the action goes once its step returns.
TEST_F(ActionTest, ActionStoppedTwiceInsideItsOwnStepIsReleased) {
    Node* n = Node::create();
    stage()->addChild(n);
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = token;
    Action* self = nullptr;
    int calls = 0;
    self = n->runAction(Sequence::create({DelayTime::create(0.02f), CallFunc::create([n, &self, &calls, token] {
                                              ++calls;
                                              n->stopAction(self);
                                              n->runAction(self);
                                              n->stopAction(self);
                                          })}));
    token.reset();
    frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    EXPECT_TRUE(watch.expired());
}

// A tool that starts afresh from inside a call-back (Director::reset, then a new scene) empties
// the manager while it steps: the rest of that step runs neither the old actions nor the new
// ones, which first step in the next frame, as any action started in a call-back does.
TEST_F(ActionTest, ResetFromInsideACallBackLeavesTheRestOfThatStepAlone) {
    int old = 0;
    std::vector<int> fresh;  // the frame each new action ran in
    int frame = 0;
    Node* first = Node::create();
    stage()->addChild(first);
    first->runAction(CallFunc::create([&] {
        Director::instance().reset();
        Scene* scene = Scene::create();
        Director::instance().runWithScene(scene);
        for (int i = 0; i < 3; ++i) {
            Node* n = Node::create();
            scene->addChild(n);
            n->runAction(CallFunc::create([&fresh, &frame] { fresh.push_back(frame); }));
        }
    }));
    for (int i = 0; i < 100; ++i) {
        Node* n = Node::create();
        stage()->addChild(n);
        n->runAction(RepeatForever::create(CallFunc::create([&old] { ++old; })));
    }
    for (frame = 1; frame <= 3; ++frame) Director::instance().drawFrame(kFrame);
    EXPECT_EQ(old, 0);
    EXPECT_EQ(fresh, (std::vector<int>{2, 2, 2}));
}

TEST_F(ActionTest, StopActionStopsOnlyTheNodesOwnAction) {
    Node* mover = Node::create();
    Node* other = Node::create();
    stage()->addChild(mover);
    stage()->addChild(other);
    Action* move = mover->runAction(MoveTo::create(0.5f, {30, 0}));
    other->stopAction(move);  // not other's: nothing stops
    EXPECT_EQ(mover->numberOfRunningActions(), 1u);
    frames(30);
    EXPECT_EQ(mover->position(), Vec2(30, 0));
}

TEST_F(ActionTest, StopAllActionsFreezesTheNodeWhereItIs) {
    Node* n = Node::create();
    stage()->addChild(n);
    n->runAction(MoveTo::create(0.5f, {300, 0}));
    n->runAction(RepeatForever::create(RotateBy::create(1, 360)));
    frames(10);
    const Vec2 where = n->position();
    const float angle = n->rotation();
    n->stopAllActions();
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    frames(10);
    EXPECT_EQ(n->position(), where);
    EXPECT_EQ(n->rotation(), angle);
}

TEST_F(ActionTest, CallFuncThatStopsItsOwnSequenceEndsIt) {
    Node* n = Node::create();
    stage()->addChild(n);
    int after = 0;
    n->runAction(Sequence::create({CallFunc::create([n] { n->stopAllActions(); }),
                                   CallFunc::create([&] { ++after; }), MoveTo::create(0.1f, {5, 5})}));
    frames(10);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(n->position(), Vec2(0, 0));
}

// The manager's bookkeeping (each action's entry, each node's list) stays right while entries are
// dropped and the rest move down: stops by action, by node and by finishing, then a second start.
TEST_F(ActionTest, ManyNodesStartAndStopActionsInAnyOrder) {
    constexpr int kNodes = 300;
    std::vector<Node*> nodes;
    std::vector<Action*> moves, turns;
    for (int i = 0; i < kNodes; ++i) {
        Node* n = Node::create();
        stage()->addChild(n);
        nodes.push_back(n);
        moves.push_back(n->runAction(MoveTo::create(1.0f, {60, 0})));
        turns.push_back(n->runAction(RepeatForever::create(RotateBy::create(1, 60))));
        if (i % 3 == 0) n->runAction(DelayTime::create(0.05f));  // finishes in frame 3
    }
    frames(6);
    for (int i = 0; i < kNodes; ++i) {
        if (i % 4 == 1) nodes[i]->stopAction(moves[i]);
        if (i % 4 == 2) nodes[i]->stopAllActions();
    }
    // After the drops, the survivors are still found through their own entries.
    for (int i = 0; i < kNodes; i += 4) nodes[i]->stopAction(turns[i]);
    nodes[3]->runAction(moves[3]);  // already running: ignored
    frames(54);
    for (int i = 0; i < kNodes; ++i) {
        SCOPED_TRACE(i);
        const unsigned running[4] = {0, 1, 0, 1};  // turns left on 1 and 3; the moves have ended
        EXPECT_EQ(nodes[i]->numberOfRunningActions(), running[i % 4]);
        if (i % 4 == 0 || i % 4 == 3)
            EXPECT_EQ(nodes[i]->position().x, 60.0f);
        else
            EXPECT_NEAR(nodes[i]->position().x, 6.0f, 1e-3f);  // stopped after 6 of 60 frames
    }
}


// The engine steps its own classes directly (src/action/action_steps.h). A twin of every tree, made of the same classes through
// makeAutoreleased instead of create(), carries no mark and is stepped through the virtual
// functions only, as a class of the game's would be: both must give the same numbers to the bit.
struct Maker {
    bool plain;
    template <class T, class... Args>
    T* make(Args... args) const {
        return plain ? makeAutoreleased<T>(args...) : T::create(args...);
    }
    Sequence* sequence(std::initializer_list<FiniteTimeAction*> actions) const { return make<Sequence>(actions); }
    Spawn* spawn(std::initializer_list<FiniteTimeAction*> actions) const { return make<Spawn>(actions); }
};

// One node per tree; call-backs write "<tree>@<frame>" into calls.
struct Twin {
    std::vector<Node*> nodes;
    std::vector<std::string> calls;
    Sequence* bounce = nullptr;  // tree 0's sequence, for changes from outside
    RotateBy* turn = nullptr;    // tree 1's turn
    Action* turning = nullptr;   // tree 1
    Repeat* rounds = nullptr;    // tree 7
};

void buildTrees(Scene* stage, const Maker& m, Twin& twin, const int& frame) {
    auto call = [&](int tree) { return m.make<CallFunc>(std::function<void()>([&twin, &frame, tree] {
        twin.calls.push_back(std::to_string(tree) + "@" + std::to_string(frame));
    })); };
    twin.bounce = m.sequence({m.make<MoveTo>(1.0f, Vec2{300, 500}), m.make<MoveTo>(1.0f, Vec2{20, 40})});
    twin.turn = m.make<RotateBy>(2.0f, 360.0f);
    MoveTo* shared = m.make<MoveTo>(0.25f, Vec2{-50, 75});
    const std::vector<Action*> trees = {
        m.make<RepeatForever>(twin.bounce),
        m.make<RepeatForever>(twin.turn),
        m.make<Repeat>(m.sequence({m.make<MoveTo>(0.3f, Vec2{10, 700}), m.make<RotateBy>(0.25f, -90.0f),
                                   m.make<DelayTime>(0.1f), call(2), m.make<ScaleTo>(0.2f, 2.0f, 0.5f)}),
                       4u),
        m.sequence({m.make<EaseBounceInOut>(m.sequence({m.make<MoveTo>(0.4f, Vec2{400, 10}),
                                                        m.make<FadeTo>(0.3f, std::uint8_t{40})})),
                    m.make<JumpTo>(0.5f, Vec2{100, 100}, 30.0f, 3),
                    m.make<Repeat>(m.sequence({m.make<RotateTo>(0.3f, 200.0f),
                                               m.make<BezierTo>(0.6f, BezierConfig{{0, 300}, {300, 0}, {150, 150}}),
                                               call(3)}),
                                   9u)}),
        m.spawn({m.make<Repeat>(m.sequence({m.make<MoveTo>(0.2f, Vec2{5, 5}), m.make<MoveTo>(0.2f, Vec2{90, 9})}), 6u),
                 m.make<Repeat>(m.make<RotateBy>(0.15f, 33.0f), 7u)}),
        m.make<RepeatForever>(m.sequence(
            {m.make<Repeat>(m.sequence({m.make<MoveTo>(0.1f, Vec2{1, 2}), m.make<MoveTo>(0.1f, Vec2{3, 4})}), 3u),
             m.make<EaseElastic>(m.make<ScaleTo>(0.4f, 1.5f, 1.5f), EaseElastic::Mode::Out, 0.3f),
             m.make<DelayTime>(0.0f), call(5)})),
        m.make<RepeatForever>(m.sequence({shared, m.make<MoveTo>(0.25f, Vec2{60, 6}), shared})),
        twin.rounds = m.make<Repeat>(m.make<RotateBy>(0.5f, 90.0f), 3u),
    };
    for (std::size_t i = 0; i < trees.size(); ++i) {
        Node* n = Node::create();
        n->setPosition({float(i) * 10, 20});
        stage->addChild(n);
        twin.nodes.push_back(n);
        Action* running = n->runAction(trees[i]);
        if (i == 1) twin.turning = running;
    }
}

// Frame steps of every kind: the usual one, a long one that ends legs mid-step and runs several
// at once, a zero step, an odd one; and a stretch of 0.01 s steps, whose float is below 0.01, so
// that legs end through the tolerance.
float stepAt(int frame) {
    static const float kSteps[] = {kFrame, kFrame, kFrame, 1.0f / 30, kFrame, 0.0f, kFrame, 0.37f, kFrame, 0.013f};
    return frame / 300 % 2 == 1 ? 0.01f : kSteps[frame % 10];
}

class ActionTwins : public CoreTest {
protected:
    int frame = 0;
    Twin marked, plain;

    void SetUp() override {
        CoreTest::SetUp();
        buildTrees(stage(), Maker{false}, marked, frame);
        buildTrees(stage(), Maker{true}, plain, frame);
    }
    // Runs to `last`, checking every node after every frame.
    void runTo(int last) {
        for (; frame < last; ++frame) {
            Director::instance().drawFrame(stepAt(frame));
            for (std::size_t i = 0; i < marked.nodes.size(); ++i)
                ASSERT_EQ(looks(marked.nodes[i]), looks(plain.nodes[i])) << "tree " << i << ", frame " << frame;
        }
    }
};

TEST_F(ActionTwins, TheEnginesOwnActionsStepLikeTheVirtualOnesToTheBit) {
    runTo(900);
    EXPECT_EQ(marked.calls, plain.calls);
    EXPECT_GT(marked.calls.size(), 20u);
    for (std::size_t i = 0; i < marked.nodes.size(); ++i)
        EXPECT_EQ(marked.nodes[i]->numberOfRunningActions(), plain.nodes[i]->numberOfRunningActions()) << i;
}

// Changes made from outside between frames (restarting or jumping a sequence inside a running
// repeat, stopping a running action's inner action, restarting the repeat) act alike on both.
TEST_F(ActionTwins, ChangesFromOutsideTakeEffectLikeOnTheVirtualOnes) {
    for (Twin* t : {&marked, &plain}) t->nodes[0]->setPosition({7, 7});
    runTo(37);
    for (Twin* t : {&marked, &plain}) t->bounce->startWithTarget(t->nodes[0]);
    runTo(83);
    for (Twin* t : {&marked, &plain}) t->bounce->update(0.75f);
    runTo(120);
    for (Twin* t : {&marked, &plain}) t->turn->stop();
    runTo(150);
    for (Twin* t : {&marked, &plain}) t->turning->startWithTarget(t->nodes[1]);
    runTo(400);
    EXPECT_EQ(marked.calls, plain.calls);
}

// Changes from outside that move a compound off its current action: a repeated sequence restarted
// while on its second move, a repeat jumped past its last round while on its first move, and a
// repeat forever stopped whose turn is then restarted by hand. The inner action the compound left
// must not step on.
TEST_F(ActionTwins, ARestartJumpOrStopFromOutsideLeavesNoInnerActionSteppingOn) {
    runTo(5);
    for (Twin* t : {&marked, &plain}) t->rounds->update(1.0f);
    for (Twin* t : {&marked, &plain}) t->turning->stop();
    for (Twin* t : {&marked, &plain}) t->turn->startWithTarget(t->nodes[1]);
    runTo(30);  // tree 0's sequence is on its second move
    for (Twin* t : {&marked, &plain}) t->bounce->startWithTarget(t->nodes[0]);
    runTo(140);
    EXPECT_EQ(marked.calls, plain.calls);
}

}  // namespace
}  // namespace vq::test
