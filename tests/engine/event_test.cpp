// Event delivery: priority order (topmost node first), touches one by one then all at once,
// capture and swallowing, touch tracking, keys, custom events, and changing the listeners in
// the middle of a dispatch.
#include <gtest/gtest.h>

#include "core_fixtures.h"
#include "vq/event.h"

namespace vq::test {
namespace {

// Base for the dispatcher tests. Handlers append to log_, and a test compares the whole vector, so
// a wrong order, a missing call and an extra call all fail it. The handlers capture the fixture or
// a test's locals by reference, so they must not run once those are gone.
class EventTest : public CoreTest {
protected:
    EventDispatcher& events() { return Director::instance().eventDispatcher(); }

    // A custom listener on `node` that appends `label` to log_.
    EventListenerCustom* listen(Node* node, const std::string& event, const std::string& label) {
        // `label` is copied into the closure because callers pass temporary strings, which are
        // gone by the first dispatch. The listener returned below is a plain pointer for
        // setEnabled or removeListener, and using it takes no reference.
        auto* l = EventListenerCustom::create(event, [this, label](EventCustom*) { log_.push_back(label); });
        events().addListenerWithSceneGraphPriority(l, node);
        return l;
    }
    // Sends one touch in a dispatch of its own. Only id and location are filled in: start and
    // previous locations are left to the dispatcher, which is what TouchesAreTrackedById checks.
    // The default id makes successive calls phases of the same touch.
    void touch(TouchPhase phase, Vec2 at, int id = 0) {
        Touch t;
        t.id = id;
        t.location = at;
        events().dispatchTouches(phase, {t});
    }

    std::vector<std::string> log_;
};

// The node is attached before it is returned, so the tree keeps it alive and callers may use the
// plain pointer for as long as it stays there.
Node* named(Node* parent, const std::string& name, int z) {
    Node* n = Node::create();
    n->setName(name);
    parent->addChild(n, z);
    return n;
}

// Drawing goes scene, a2, a, a1, b, b1: a child with a negative z comes before its parent, the
// others after it. Scene graph listeners run in exactly the reverse of that. Negative fixed
// priorities run before all of them, lowest number first, and positive ones after.
TEST_F(EventTest, TopmostNodeFirstBetweenTheFixedPriorities) {
    Scene* s = stage();
    s->setName("scene");
    Node* a = named(s, "a", 0);
    Node* b = named(s, "b", 1);
    Node* a1 = named(a, "a1", 0);
    Node* a2 = named(a, "a2", -1);  // drawn below its parent
    Node* b1 = named(b, "b1", 0);
    // Registered in a scrambled order on purpose.
    for (Node* n : std::initializer_list<Node*>{a1, s, b, a2, a, b1}) listen(n, "e", n->name());
    // Added as 2, -1, -5, the opposite of the expected order, so a dispatcher that merely kept the
    // order of registration would fail.
    events().addListenerWithFixedPriority(
        EventListenerCustom::create("e", [this](EventCustom*) { log_.push_back("fixed 2"); }), 2);
    events().addListenerWithFixedPriority(
        EventListenerCustom::create("e", [this](EventCustom*) { log_.push_back("fixed -1"); }), -1);
    events().addListenerWithFixedPriority(
        EventListenerCustom::create("e", [this](EventCustom*) { log_.push_back("fixed -5"); }), -5);
    events().dispatchCustomEvent("e");
    EXPECT_EQ(log_, (std::vector<std::string>{"fixed -5", "fixed -1", "b1", "b", "a1", "a", "a2",
                                              "scene", "fixed 2"}));
    // A new z changes the order at the next dispatch.
    log_.clear();
    // With z 2 against b's 1, a moves on top and takes its whole subtree along: a1, a, a2 now
    // precede b1, b.
    a->setZOrder(2);
    events().dispatchCustomEvent("e");
    EXPECT_EQ(log_, (std::vector<std::string>{"fixed -5", "fixed -1", "a1", "a", "a2", "b1", "b",
                                              "scene", "fixed 2"}));
}

// The scene is walked to order the listeners only when the tree changed around a listener's
// node, and the order is always the one a fresh walk gives.
class EventOrderTest : public EventTest {
protected:
    using Order = std::vector<std::string>;
    // Leaves a and b on stage and c off it under box, with listeners on all three. The dispatch
    // made by the last check gets the first walk out of the way, so the tests measure only what
    // they change themselves.
    void SetUp() override {
        EventTest::SetUp();
        s = stage();
        a = named(s, "a", 0);
        b = named(s, "b", 1);
        box = Node::create();  // no listener of its own
        // Until a test attaches it, box has no parent to hold it, and tests also take it off the
        // stage again. This reference keeps it and its child c alive until TearDown gives it back.
        box->retain();
        c = named(box, "c", 0);
        for (Node* n : {a, b, c}) listen(n, "e", n->name());
        EXPECT_EQ(order(), (Order{"b", "a"}));  // c is not on stage
    }
    void TearDown() override {
        box->release();
        EventTest::TearDown();
    }
    Order order() {
        // Emptied first, so the result is the order of this one dispatch and not of earlier ones
        // as well.
        log_.clear();
        events().dispatchCustomEvent("e");
        return log_;
    }
    // The order after a walk forced now: what the cached order must always be.
    Order walkedOrder() {
        events().sceneGraphChanged();
        return order();
    }
    // The order at the next dispatch, and whether that dispatch walked the scene.
    Order orderAfterChange(bool& didWalk) {
        // The counter must be compared before walkedOrder() runs, because that forces a walk of
        // its own and didWalk would then be true every time. `o` is a copy for a similar reason:
        // the second dispatch overwrites log_. The forced walk also leaves a fresh order behind,
        // so the next call reports only changes made after this one.
        const std::uint64_t before = events().orderWalks();
        Order o = order();
        didWalk = events().orderWalks() != before;
        EXPECT_EQ(o, walkedOrder());
        return o;
    }
    Scene* s = nullptr;
    Node *a = nullptr, *b = nullptr, *box = nullptr, *c = nullptr;
    bool walked = false;
};

TEST_F(EventOrderTest, NothingChangedOrOnlyNodesWithoutListenersChangedNeedsNoWalk) {
    EXPECT_EQ(orderAfterChange(walked), (Order{"b", "a"}));
    EXPECT_FALSE(walked);
    for (int i = 0; i < 3; ++i) {  // touches too
        Touch t;
        events().dispatchTouches(TouchPhase::Began, {t});
        events().dispatchTouches(TouchPhase::Ended, {t});
    }
    // Neither plain nor leaf has a listener, so adding, reordering, hiding and removing them
    // cannot change who comes first among a, b and c. That holds even for leaf, whose parent a
    // does have one.
    Node* plain = named(s, "plain", 5);
    plain->setZOrder(-3);
    plain->setVisible(false);
    named(a, "leaf", 2)->removeFromParent();
    plain->removeFromParent();
    EXPECT_EQ(orderAfterChange(walked), (Order{"b", "a"}));
    EXPECT_FALSE(walked);
}

TEST_F(EventOrderTest, ASubtreeHoldingAListenersNodeAddedOrRemoved) {
    // box itself has no listener, but c inside it does, so attaching box must renew the order. At
    // z 2 it lies above b, which puts c first.
    s->addChild(box, 2);
    EXPECT_EQ(orderAfterChange(walked), (Order{"c", "b", "a"}));
    EXPECT_TRUE(walked);
    box->removeFromParent(false);  // without clean-up: c keeps its listener
    EXPECT_EQ(orderAfterChange(walked), (Order{"b", "a"}));
    EXPECT_TRUE(walked);
    b->addChild(box, 1);  // elsewhere: drawn above b, below a's later z
    // The order equals the one box gave under the scene, yet a walk is still expected: what counts
    // is that a listener's node entered the tree, not whether the result differs.
    EXPECT_EQ(orderAfterChange(walked), (Order{"c", "b", "a"}));
    EXPECT_TRUE(walked);
    // At z 3 a passes b, and c goes down with b because box is now b's child.
    a->setZOrder(3);
    EXPECT_EQ(orderAfterChange(walked), (Order{"a", "c", "b"}));
    // A listener added to a node already on stage, and removed again.
    EventListenerCustom* l = listen(box, "e", "box");
    // box is drawn after its parent b and before its child c, so its turn falls between theirs.
    // Adding and removing a listener each cost a walk although no node moved.
    EXPECT_EQ(orderAfterChange(walked), (Order{"a", "c", "box", "b"}));
    EXPECT_TRUE(walked);
    events().removeListener(l);
    EXPECT_EQ(orderAfterChange(walked), (Order{"a", "c", "b"}));
    EXPECT_TRUE(walked);
}

TEST_F(EventOrderTest, AnAncestorWithoutAListenerReordered) {
    s->addChild(box, 2);
    EXPECT_EQ(order(), (Order{"c", "b", "a"}));
    box->setZOrder(-1);  // the wrapper goes below everything, its listener with it
    // The scene's children now rank b 1, a 0, box -1, so c, which did not change itself, drops to
    // last.
    EXPECT_EQ(orderAfterChange(walked), (Order{"b", "a", "c"}));
    EXPECT_TRUE(walked);
    b->setZOrder(-2);
    // The ranks are now a 0, box -1, b -2, which puts b behind c.
    EXPECT_EQ(orderAfterChange(walked), (Order{"a", "c", "b"}));
    EXPECT_TRUE(walked);
}

TEST_F(EventOrderTest, AListenersNodeHiddenKeepsItsTurn) {
    s->addChild(box, 2);
    EXPECT_EQ(order(), (Order{"c", "b", "a"}));
    box->setVisible(false);  // a hidden node still hears events, in its place in the tree
    // Hiding box leaves the order alone but still costs a walk, since c's listener is below it.
    EXPECT_EQ(orderAfterChange(walked), (Order{"c", "b", "a"}));
    EXPECT_TRUE(walked);
    box->setVisible(true);
    b->setVisible(false);
    EXPECT_EQ(orderAfterChange(walked), (Order{"c", "b", "a"}));
}

TEST_F(EventOrderTest, AnotherSceneIsWalkedAtItsFirstDispatch) {
    Scene* next = Scene::create();
    Node* d = named(next, "d", 0);
    listen(d, "e", "d");
    // d's listener was added while its scene was not running. One frame is run so that the
    // replacement is in place before the dispatch. After that only d answers, because a and b
    // belong to the scene that was replaced.
    Director::instance().replaceScene(next);
    frames(1);
    EXPECT_EQ(orderAfterChange(walked), (Order{"d"}));
    EXPECT_TRUE(walked);
}

TEST_F(EventTest, ListenersActOnlyOnStageAndGoWithTheirNode) {
    // The reference held here lets the node survive each removal from the stage, so the test can
    // put the same node back.
    RefPtr<Node> n(Node::create());
    listen(n.get(), "e", "n");
    events().dispatchCustomEvent("e");
    EXPECT_TRUE(log_.empty());  // not on stage
    stage()->addChild(n.get());
    events().dispatchCustomEvent("e");
    EXPECT_EQ(log_.size(), 1u);
    // Without clean-up the listener stays registered but silent: the count remains 1 while the log
    // does not grow.
    n->removeFromParent(false);  // off stage, kept
    events().dispatchCustomEvent("e");
    EXPECT_EQ(log_.size(), 1u);
    EXPECT_EQ(events().listenerCount(), 1u);
    stage()->addChild(n.get());
    n->removeFromParent(true);  // clean-up drops it
    EXPECT_EQ(events().listenerCount(), 0u);
    // Returning to the stage does not bring back a listener that clean-up dropped, so the log
    // stays at one entry.
    stage()->addChild(n.get());
    events().dispatchCustomEvent("e");
    EXPECT_EQ(log_.size(), 1u);
}

TEST_F(EventTest, DisabledListenerAndStopPropagation) {
    Node* top = named(stage(), "top", 1);
    Node* low = named(stage(), "low", 0);
    auto* l = listen(top, "e", "top");
    listen(low, "e", "low");
    // A disabled listener is skipped but stays registered, so enabling it again needs no second
    // add.
    l->setEnabled(false);
    events().dispatchCustomEvent("e");
    EXPECT_EQ(log_, (std::vector<std::string>{"low"}));
    l->setEnabled(true);
    log_.clear();
    // At -1 this handler runs ahead of both nodes' listeners, so stopping the event here leaves
    // the log empty.
    events().addListenerWithFixedPriority(
        EventListenerCustom::create("e", [](EventCustom* e) { e->stopPropagation(); }), -1);
    events().dispatchCustomEvent("e");
    EXPECT_TRUE(log_.empty());
}

TEST_F(EventTest, CustomEventCarriesTheUserPointerAndReachesTheHook) {
    int payload = 0;
    std::vector<void*> got;
    auto* l = EventListenerCustom::create("reward", [&](EventCustom* e) {
        EXPECT_EQ(e->eventName(), "reward");
        got.push_back(e->userData());
    });
    events().addListenerWithSceneGraphPriority(l, stage());
    std::vector<std::string> hooked;
    // The hook is called for each custom event sent, including one without a listener, which is
    // why it records four names while `got` holds three pointers.
    events().setCustomEventHook([&](const std::string& name, void*) { hooked.push_back(name); });
    events().dispatchCustomEvent("reward", &payload);
    events().dispatchCustomEvent("reward", nullptr);
    // 1 is not the address of anything. The handler only stores the pointer, so the check shows
    // that the value arrives unchanged.
    events().dispatchCustomEvent("reward", reinterpret_cast<void*>(1));
    events().dispatchCustomEvent("nobody listens");
    EXPECT_EQ(got, (std::vector<void*>{&payload, nullptr, reinterpret_cast<void*>(1)}));
    EXPECT_EQ(hooked, (std::vector<std::string>{"reward", "reward", "reward", "nobody listens"}));
    // The hook refers to the local `hooked`, and the dispatcher belongs to the Director, which
    // outlives this test. Left installed, it would write to a dead vector at the next custom
    // event.
    events().setCustomEventHook({});
}

TEST_F(EventTest, ListenerRemovingAnotherDuringDispatchStopsIt) {
    Node* top = named(stage(), "top", 1);
    Node* low = named(stage(), "low", 0);
    EventListenerCustom* victim = listen(low, "e", "low");
    auto* killer = EventListenerCustom::create("e", [&](EventCustom*) {
        log_.push_back("top");
        // low lies beneath top, so the victim's turn is still to come in this very dispatch. Its
        // removal has to take effect at once, even though the dispatch had already begun with it
        // registered.
        events().removeListener(victim);
    });
    events().addListenerWithSceneGraphPriority(killer, top);
    // With no other owner left, removal may destroy the victim in the middle of the dispatch,
    // which makes this the harder case for the dispatcher.
    frames(1);  // the dispatcher alone holds the listeners now
    events().dispatchCustomEvent("e");
    EXPECT_EQ(log_, (std::vector<std::string>{"top"}));
    EXPECT_EQ(events().listenerCount(), 1u);
}

TEST_F(EventTest, ListenerAddedDuringDispatchWaitsForTheNextOne) {
    Node* n = named(stage(), "n", 0);
    bool added = false;
    auto* adder = EventListenerCustom::create("e", [&](EventCustom*) {
        log_.push_back("adder");
        // The flag limits the additions to the first dispatch; otherwise the second would register
        // another pair.
        if (!added) {
            added = true;
            listen(n, "e", "late");
            events().addListenerWithFixedPriority(
                EventListenerCustom::create("e", [this](EventCustom*) { log_.push_back("late fixed"); }), -1);
        }
    });
    events().addListenerWithSceneGraphPriority(adder, n);
    events().dispatchCustomEvent("e");
    EXPECT_EQ(log_, (std::vector<std::string>{"adder"}));
    log_.clear();
    events().dispatchCustomEvent("e");
    // Once they take part, both fall into their normal places: the fixed one at -1 goes first, and
    // "late" follows "adder" because it was added later to the same node.
    EXPECT_EQ(log_, (std::vector<std::string>{"late fixed", "adder", "late"}));
}

TEST_F(EventTest, ListenerRemovingItselfAndDispatchingAgainFromItsHandler) {
    Node* n = named(stage(), "n", 0);
    // Declared before the handler is made, because the handler captures it by reference and reads
    // it only when the event arrives, by which time it has been assigned.
    EventListenerCustom* self = nullptr;
    int inner = 0;
    self = EventListenerCustom::create("outer", [&](EventCustom*) {
        // The handler goes on using its captures after this call, for the nested dispatch and for
        // log_. The dispatcher therefore has to keep the removed listener alive until the handler
        // returns.
        events().removeListener(self);
        events().dispatchCustomEvent("inner");  // nested dispatch while `self` is removed
        log_.push_back("outer done");
    });
    events().addListenerWithSceneGraphPriority(self, n);
    events().addListenerWithSceneGraphPriority(
        EventListenerCustom::create("inner", [&](EventCustom*) { ++inner; }), n);
    frames(1);  // the dispatcher alone holds the listeners now
    events().dispatchCustomEvent("outer");
    // Nobody listens for "outer" any more, so this adds neither a log entry nor an inner call.
    events().dispatchCustomEvent("outer");
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(log_, (std::vector<std::string>{"outer done"}));
}

// A one-by-one listener that claims touches inside a rectangle, like a button.
EventListenerTouchOneByOne* buttonLike(Rect area, bool swallow, std::vector<std::string>& log,
                                       const std::string& name) {
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(swallow);
    // Logs before testing the area, so a declined touch still leaves a "began" entry. The return
    // value is the claim: only after true do the moved and ended handlers hear of that touch.
    l->onTouchBegan = [area, &log, name](Touch* t, Event*) {
        log.push_back(name + " began");
        return area.contains(t->location);
    };
    l->onTouchMoved = [&log, name](Touch*, Event*) { log.push_back(name + " moved"); };
    l->onTouchEnded = [&log, name](Touch*, Event*) { log.push_back(name + " ended"); };
    return l;
}

EventListenerTouchAllAtOnce* allAtOnce(std::vector<std::string>& log) {
    auto* l = EventListenerTouchAllAtOnce::create();
    // The count shows how many touches were left for this listener. When all of them are swallowed
    // it is not called at all, rather than called with an empty list.
    l->onTouchesBegan = [&log](const std::vector<Touch*>& ts, Event*) {
        log.push_back("all began " + std::to_string(ts.size()));
    };
    l->onTouchesMoved = [&log](const std::vector<Touch*>&, Event*) { log.push_back("all moved"); };
    l->onTouchesEnded = [&log](const std::vector<Touch*>&, Event*) { log.push_back("all ended"); };
    return l;
}

TEST_F(EventTest, SwallowingCaptureKeepsTheTouchFromEveryoneElse) {
    Scene* s = stage();
    Node* button = named(s, "button", 1);
    // Added before the button and still served after it, so registration order plays no part.
    events().addListenerWithSceneGraphPriority(allAtOnce(log_), s);
    events().addListenerWithSceneGraphPriority(buttonLike(Rect(0, 0, 100, 100), true, log_, "button"),
                                               button);
    // (50, 50) is inside the button's 100 by 100 area, so it claims the touch. Swallowing then
    // covers the moves and the end as well as the start.
    touch(TouchPhase::Began, {50, 50});
    touch(TouchPhase::Moved, {60, 60});
    touch(TouchPhase::Ended, {60, 60});
    EXPECT_EQ(log_, (std::vector<std::string>{"button began", "button moved", "button ended"}));
    log_.clear();
    // Outside: the button declines, the scene's listener gets the whole touch.
    touch(TouchPhase::Began, {200, 200});
    touch(TouchPhase::Moved, {210, 200});
    touch(TouchPhase::Ended, {220, 200});
    EXPECT_EQ(log_, (std::vector<std::string>{"button began", "all began 1", "all moved", "all ended"}));
}

TEST_F(EventTest, NonSwallowingCaptureSharesTheTouchAndOnlyClaimantsGetMoves) {
    Scene* s = stage();
    Node* top = named(s, "top", 2);
    Node* low = named(s, "low", 1);
    events().addListenerWithSceneGraphPriority(allAtOnce(log_), s);
    events().addListenerWithSceneGraphPriority(buttonLike(Rect(0, 0, 100, 100), false, log_, "top"), top);
    // The area at (500, 500) misses the touch at (10, 10), so "low" is asked once, declines, and
    // hears nothing more. "top" claims without swallowing, so the scene's listener still receives
    // all three phases.
    events().addListenerWithSceneGraphPriority(buttonLike(Rect(500, 500, 1, 1), false, log_, "low"), low);
    touch(TouchPhase::Began, {10, 10});
    touch(TouchPhase::Moved, {20, 20});
    touch(TouchPhase::Ended, {20, 20});
    EXPECT_EQ(log_, (std::vector<std::string>{"top began", "low began", "all began 1", "top moved",
                                              "all moved", "top ended", "all ended"}));
}

TEST_F(EventTest, TouchesAreTrackedById) {
    std::vector<Touch> seen;
    auto* l = EventListenerTouchAllAtOnce::create();
    auto record = [&](const std::vector<Touch*>& ts, Event*) {
        // Touches are copied, not kept as pointers, so each entry shows the fields as they were at
        // its own dispatch.
        for (Touch* t : ts) seen.push_back(*t);
    };
    l->onTouchesBegan = record;
    l->onTouchesMoved = record;
    l->onTouchesEnded = record;
    events().addListenerWithSceneGraphPriority(l, stage());
    touch(TouchPhase::Began, {10, 10}, 1);
    touch(TouchPhase::Began, {300, 300}, 2);
    touch(TouchPhase::Moved, {20, 30}, 1);
    touch(TouchPhase::Moved, {25, 35}, 1);
    touch(TouchPhase::Ended, {310, 290}, 2);
    ASSERT_EQ(seen.size(), 5u);
    // Entries 0 and 1 are the two starts, 2 and 3 the moves of touch 1, and 4 the end of touch 2.
    // Entry 3 is the second move, where the previous location (20, 30) can be told apart from the
    // start (10, 10).
    const Touch& moved = seen[3];
    EXPECT_EQ(moved.id, 1);
    EXPECT_EQ(moved.startLocation, Vec2(10, 10));
    EXPECT_EQ(moved.previousLocation, Vec2(20, 30));
    EXPECT_EQ(moved.location, Vec2(25, 35));
    const Touch& ended = seen[4];
    EXPECT_EQ(ended.id, 2);
    EXPECT_EQ(ended.startLocation, Vec2(300, 300));
    // Touch 2 never moved, so its previous location is still its start, untouched by the moves of
    // touch 1 in between.
    EXPECT_EQ(ended.previousLocation, Vec2(300, 300));
    // A reused id starts a new history.
    touch(TouchPhase::Began, {50, 50}, 2);
    // Had the ended touch been remembered, the start would still read (300, 300).
    EXPECT_EQ(seen.back().startLocation, Vec2(50, 50));
}

TEST_F(EventTest, BackKeyReachesKeyReleasedHandlersOnStage) {
    std::vector<int> released, pressed;
    auto* l = EventListenerKeyboard::create();
    l->onKeyReleased = [&](KeyCode code, Event*) { released.push_back(int(code)); };
    l->onKeyPressed = [&](KeyCode code, Event*) { pressed.push_back(int(code)); };
    RefPtr<Node> screen(Node::create());
    events().addListenerWithSceneGraphPriority(l, screen.get());
    events().dispatchKey(KeyCode::Back, false);
    EXPECT_TRUE(released.empty());  // its screen is not on stage
    stage()->addChild(screen.get());
    events().dispatchKey(KeyCode::Back, true);
    events().dispatchKey(KeyCode::Back, false);
    // Codes are stored as integers, so this also pins KeyCode::Back to 6. The single entry in each
    // list shows that press and release go to separate handlers.
    EXPECT_EQ(pressed, (std::vector<int>{6}));
    EXPECT_EQ(released, (std::vector<int>{6}));
}

}  // namespace
}  // namespace vq::test
