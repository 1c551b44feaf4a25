// A steady frame allocates nothing: actions, updates, timers, listeners and touch and key input
// (recorded in the session log as it comes) of a busy stage, counted through the global allocation functions (tests/support/alloc_counter.h).
// AddressSanitizer builds keep operator new for themselves, so there the test is skipped and the
// normal build carries the check.
#include <gtest/gtest.h>


#include "alloc_counter.h"
#include "core_fixtures.h"
#include "vq/action.h"
#include "vq/event.h"


namespace vq::test {
namespace {

using FrameAllocation = CoreTest;

TEST_F(FrameAllocation, SteadyFramesAndTouchesAllocateNothing) {
    if (!alloc_counter::kAllocationsCounted)
        GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
    auto& events = Director::instance().eventDispatcher();
    int updates = 0, ticks = 0, touches = 0;
    for (int i = 0; i < 300; ++i) {
        Probe* p = Probe::make();
        p->setPosition({float(i), float(i)});
        p->runAction(RepeatForever::create(Sequence::create(
            {MoveTo::create(0.5f, {float(i), 700}), DelayTime::create(0.1f),
             CallFunc::create([&updates] { ++updates; }), MoveTo::create(0.5f, {float(i), 0})})));
        p->runAction(RepeatForever::create(RotateBy::create(1.0f, 360)));
        if (i % 3 == 0) {
            p->onUpdate = [&updates](Probe*, float) { ++updates; };
            p->scheduleUpdate(i % 5);
        }
        if (i % 7 == 0) p->schedule([&ticks](float) { ++ticks; }, "tick", 0.1f);
        if (i % 10 == 0) {
            auto* l = EventListenerTouchAllAtOnce::create();
            l->onTouchesMoved = [&touches](const std::vector<Touch*>&, Event*) { ++touches; };
            events.addListenerWithSceneGraphPriority(l, p);
        }
        stage()->addChild(p, i % 4);
    }
    Touch t;
    t.location = {100, 100};
    const std::vector<Touch> down{t};
    events.dispatchTouches(TouchPhase::Began, down);
    frames(120);  // warm up: every action started, buffers grown, pool drained

    const long before = alloc_counter::allocations().load();
    ASSERT_GT(before, 300);  // the counter sees the set-up's nodes and actions
    for (int i = 0; i < 240; ++i) {
        Director::instance().drawFrame(kFrame);
        events.dispatchTouches(TouchPhase::Moved, down);
        if (i % 60 == 0) {
            events.dispatchKey(KeyCode::Space, true);
            events.dispatchKey(KeyCode::Space, false);
        }
    }
    const long during = alloc_counter::allocations().load() - before;
    EXPECT_EQ(during, 0);
    EXPECT_GT(updates, 0);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(touches, 240 * 30);
    events.dispatchTouches(TouchPhase::Ended, down);
}

}  // namespace
}  // namespace vq::test
