// A steady frame allocates nothing: actions, updates, timers, listeners and touch and key input
// (recorded in the session log as it comes) of a busy stage, counted through the global allocation functions (tests/support/alloc_counter.h) and
// the engine's object pool.
// AddressSanitizer builds keep operator new for themselves, so there the test is skipped and the
// normal build carries the check.
#include <gtest/gtest.h>


#include "alloc_counter.h"
#include "base/object_pool.h"
#include "core_fixtures.h"
#include "gles_fixture.h"
#include "io_fixtures.h"
#include "vq/action.h"
#include "vq/event.h"
#include "vq/platform.h"
#include "vq/sprite.h"
#include "vq/texture.h"
#include "vq/view.h"


namespace vq::test {
namespace {

using FrameAllocation = CoreTest;

// The heap's allocations and the engine objects made in the object pool, which only goes to the
// heap for a new slab.
long allocationsSoFar() {
    return alloc_counter::allocations().load() + static_cast<long>(detail::objectPool().slotsHandedOut());
}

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

    const long before = allocationsSoFar();
    ASSERT_GT(before, 300);  // the counter sees the set-up's nodes and actions
    for (int i = 0; i < 240; ++i) {
        Director::instance().drawFrame(kFrame);
        events.dispatchTouches(TouchPhase::Moved, down);
        if (i % 60 == 0) {
            events.dispatchKey(KeyCode::Space, true);
            events.dispatchKey(KeyCode::Space, false);
        }
    }
    const long during = allocationsSoFar() - before;
    EXPECT_EQ(during, 0);
    EXPECT_GT(updates, 0);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(touches, 240 * 30);
    events.dispatchTouches(TouchPhase::Ended, down);
}

// The window's GL ES 2 canvas draws a steady frame (turning, moving sprites of two pictures under
// a fade) without an allocation once its arrays have grown.
TEST_F(FrameAllocation, TheGlEs2CanvasDrawsSteadyFramesWithoutAllocating) {
    if (!alloc_counter::kAllocationsCounted)
        GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
    detail::GlesRenderer* gles = offscreenGles();
    if (!gles) GTEST_SKIP() << "no GL ES 2 context on the offscreen video driver";
    Director& d = Director::instance();
    d.setView(std::make_unique<HeadlessView>(Size(100, 100)));
    d.view()->setDesignResolution({50, 100}, ResolutionPolicy::ShowAll);  // bars left and right
    Image image;
    image.width = image.height = 4;
    image.pixels.assign(4 * 4 * 4, 200);
    // And one picture from a file, whose copy the canvas holds on to in place of its pixels.
    TempResourceRoot root("frame-alloc");
    ASSERT_TRUE(writePng(root.dir + "f.png", 4, 4, image.pixels.data(), 4 * 4));
    TextureCache::instance().add("p.png", image);
    TextureCache::instance().add("q.png", std::move(image));
    for (int i = 0; i < 2000; ++i) {
        Sprite* s = Sprite::create(i % 5 == 0 ? "f.png" : i % 3 ? "p.png" : "q.png");
        const Vec2 at{float(i % 50), float(i % 100)};
        s->setPosition(at);
        s->runAction(RepeatForever::create(RotateBy::create(1.0f, 360)));
        s->runAction(RepeatForever::create(
            Sequence::create({MoveTo::create(0.5f, {at.x + 10, at.y}), MoveTo::create(0.5f, at)})));
        stage()->addChild(s);
    }
    d.setRenderer(gles);
    frames(30);
    EXPECT_FALSE(TextureCache::instance().find("f.png")->hasPixels());
    const long before = allocationsSoFar();
    FrameContent content = d.frameContent();
    for (int i = 0; i < 120; ++i) {
        d.drawFrame(kFrame);
        content.fade.a = static_cast<std::uint8_t>(i);
        gles->drawFrame(content);
    }
    EXPECT_EQ(allocationsSoFar() - before, 0);
    d.setRenderer(nullptr);
    TextureCache::instance().clear();
}

// A handler may dispatch touches itself (a tool replaying input, a test driving a button): the
// nested dispatch reuses buffers of its own depth as the outer one does, and a button's capture
// allocates nothing once its claim list has grown.
TEST_F(FrameAllocation, NestedTouchDispatchAllocatesNothing) {
    if (!alloc_counter::kAllocationsCounted)
        GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
    auto& events = Director::instance().eventDispatcher();
    Touch outer, inner;
    outer.location = {100, 100};
    inner.id = 1;
    inner.location = {200, 200};
    const std::vector<Touch> outerTouches{outer}, innerTouches{inner};
    int outerSeen = 0, innerSeen = 0, claimed = 0;
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesMoved = [&](const std::vector<Touch*>& ts, Event*) {
        if (ts[0]->id == inner.id) {
            ++innerSeen;
            return;
        }
        ++outerSeen;
        events.dispatchTouches(TouchPhase::Moved, innerTouches);
    };
    events.addListenerWithSceneGraphPriority(all, stage());
    auto* button = EventListenerTouchOneByOne::create();
    button->onTouchBegan = [&](Touch*, Event*) { return ++claimed > 0; };
    Probe* p = Probe::make();
    stage()->addChild(p, 1);
    events.addListenerWithSceneGraphPriority(button, p);
    auto gesture = [&] {
        events.dispatchTouches(TouchPhase::Began, outerTouches);
        events.dispatchTouches(TouchPhase::Began, innerTouches);
        for (int i = 0; i < 10; ++i) events.dispatchTouches(TouchPhase::Moved, outerTouches);
        events.dispatchTouches(TouchPhase::Ended, innerTouches);
        events.dispatchTouches(TouchPhase::Ended, outerTouches);
    };
    gesture();  // warm up: the buffers of both depths and the claim list grow here

    const long before = allocationsSoFar();
    for (int i = 0; i < 20; ++i) gesture();
    EXPECT_EQ(allocationsSoFar() - before, 0);
    EXPECT_EQ(outerSeen, 21 * 10);
    EXPECT_EQ(innerSeen, 21 * 10);
    EXPECT_EQ(claimed, 21 * 2);
}

// The platform's own touch entry, the one the sim and the hosts feed: no list made per touch.
TEST_F(FrameAllocation, APlatformTouchAllocatesNothing) {
    if (!alloc_counter::kAllocationsCounted)
        GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
    auto& events = Director::instance().eventDispatcher();
    Probe* p = Probe::make();
    stage()->addChild(p);
    int moves = 0;
    auto* l = EventListenerTouchAllAtOnce::create();
    l->onTouchesMoved = [&moves](const std::vector<Touch*>&, Event*) { ++moves; };
    events.addListenerWithSceneGraphPriority(l, p);
    HeadlessPlatform platform;
    auto gesture = [&platform] {
        platform.touch(TouchPhase::Began, {100, 100});
        for (int i = 0; i < 10; ++i) platform.touch(TouchPhase::Moved, {100, 100 + float(i)});
        platform.touch(TouchPhase::Ended, {100, 110});
    };
    gesture();  // warm up
    const long before = allocationsSoFar();
    for (int i = 0; i < 20; ++i) gesture();
    EXPECT_EQ(allocationsSoFar() - before, 0);
    EXPECT_EQ(moves, 21 * 10);
}

}  // namespace
}  // namespace vq::test
