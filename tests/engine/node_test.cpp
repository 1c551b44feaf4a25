// The node lifecycle contract: tree order, enter/exit order, work that acts only on stage,
// clean-up of whole subtrees, and removal of a node from inside its own call-backs (these tests
// matter most under AddressSanitizer).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core_fixtures.h"
#include "vq/action.h"
#include "vq/event.h"

namespace vq::test {
namespace {

using NodeTest = CoreTest;

std::vector<std::string> names(const Node* parent) {
    std::vector<std::string> out;
    for (const Node* c : parent->children()) out.push_back(c->name());
    return out;
}

Node* named(const std::string& name) {
    Node* n = Node::create();
    n->setName(name);
    return n;
}

TEST_F(NodeTest, ChildrenSortedByZKeepInsertionOrderForEqualZ) {
    Node* root = stage();
    root->addChild(named("a"), 1);
    root->addChild(named("b"), 0);
    root->addChild(named("c"), 1);
    root->addChild(named("d"), -2);
    root->addChild(named("e"), 0);
    EXPECT_EQ(names(root), (std::vector<std::string>{"d", "b", "e", "a", "c"}));
    // A new z puts the child last among its new equals.
    root->childByName("b")->setZOrder(1);
    EXPECT_EQ(names(root), (std::vector<std::string>{"d", "e", "a", "c", "b"}));
}

TEST_F(NodeTest, ChildByNameLooksAtDirectChildrenOnly) {
    Node* root = stage();
    Node* panel = named("panel");
    root->addChild(panel);
    panel->addChild(named("deep"));
    root->addChild(named("twin"));
    Node* secondTwin = named("twin");
    root->addChild(secondTwin);
    EXPECT_EQ(root->childByName("panel"), panel);
    EXPECT_EQ(root->childByName("deep"), nullptr);
    EXPECT_EQ(root->childByName("missing"), nullptr);
    EXPECT_NE(root->childByName("twin"), secondTwin);  // the first one
    EXPECT_EQ(panel->scene(), root);
}

TEST_F(NodeTest, EnterParentFirstExitChildrenFirst) {
    Probe* a = Probe::make(nullptr, &log, "a");
    Probe* b = Probe::make(nullptr, &log, "b");
    Probe* c = Probe::make(nullptr, &log, "c");
    Probe* d = Probe::make(nullptr, &log, "d");
    a->addChild(b);
    b->addChild(c);
    a->addChild(d, 1);
    EXPECT_TRUE(log.empty());  // not on stage yet
    stage()->addChild(a);
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "enter b", "enter c", "enter d"}));
    EXPECT_TRUE(c->isRunning());
    log.clear();
    a->removeFromParent();
    EXPECT_EQ(log, (std::vector<std::string>{"exit c", "exit b", "exit d", "exit a"}));
    EXPECT_FALSE(a->isRunning());
    EXPECT_FALSE(c->isRunning());
}

TEST_F(NodeTest, ChildAddedInsideOnEnterEntersOnce) {
    struct Adder : Probe {
        std::vector<std::string>* sink = nullptr;
        void onEnter() override {
            Probe::onEnter();
            addChild(Probe::make(nullptr, sink, "late"));
        }
    };
    Adder* adder = makeAutoreleased<Adder>();
    adder->sink = &log;
    stage()->addChild(adder);
    EXPECT_EQ(log, (std::vector<std::string>{"enter late"}));
    EXPECT_TRUE(adder->children()[0]->isRunning());
}

TEST_F(NodeTest, UnparentedNodesGoAtTheEndOfTheFrameAddedOnesStay) {
    bool looseGone = false, keptGone = false;
    Probe::make(&looseGone);
    Probe* kept = Probe::make(&keptGone);
    stage()->addChild(kept);
    EXPECT_FALSE(looseGone);
    frames(1);
    EXPECT_TRUE(looseGone);
    EXPECT_FALSE(keptGone);
    // Gone before the flag goes out of scope (not in TearDown, which would write to a dead frame).
    stage()->removeChild(kept);
    EXPECT_TRUE(keptGone);
}

TEST_F(NodeTest, RemovedWithCleanupIsReleasedAndLosesEverythingOfItsSubtree) {
    bool parentGone = false, childGone = false;
    Probe* parent = Probe::make(&parentGone);
    Probe* child = Probe::make(&childGone);
    parent->addChild(child);
    stage()->addChild(parent);
    for (Node* n : {static_cast<Node*>(parent), static_cast<Node*>(child)}) {
        n->runAction(MoveTo::create(1, {100, 0}));
        n->schedule([](float) {}, "tick", 0.1f);
        n->scheduleUpdate();
        auto* l = EventListenerCustom::create("ping", [](EventCustom*) {});
        Director::instance().eventDispatcher().addListenerWithSceneGraphPriority(l, n);
    }
    EXPECT_EQ(Director::instance().eventDispatcher().listenerCount(), 2u);
    frames(1);  // the pool lets go of the new nodes: the tree alone holds them
    // Hold the child so that it can be inspected after its parent is gone.
    RefPtr<Probe> holdChild(child);
    parent->removeFromParent(true);
    EXPECT_TRUE(parentGone);
    EXPECT_FALSE(childGone);
    EXPECT_EQ(child->numberOfRunningActions(), 0u);
    EXPECT_FALSE(child->isScheduled("tick"));
    EXPECT_EQ(Director::instance().eventDispatcher().listenerCount(), 0u);
    EXPECT_EQ(child->parent(), nullptr);
    holdChild.reset();
    EXPECT_TRUE(childGone);
}

TEST_F(NodeTest, WorkActsOnlyOnStageAndResumesWhereItStood) {
    Probe* n = Probe::make();
    stage()->addChild(n);
    int updates = 0, ticks = 0, events = 0;
    n->onUpdate = [&](Probe*, float) { ++updates; };
    n->scheduleUpdate();
    n->schedule([&](float) { ++ticks; }, "tick");
    n->runAction(MoveTo::create(0.5f, {300, 0}));
    Director::instance().eventDispatcher().addListenerWithSceneGraphPriority(
        EventListenerCustom::create("ping", [&](EventCustom*) { ++events; }), n);
    frames(15);
    const float halfway = n->position().x;
    EXPECT_NEAR(halfway, 150, 1e-3f);

    // Off stage without clean-up: everything waits.
    RefPtr<Probe> hold(n);
    n->removeFromParent(false);
    const int u = updates, t = ticks;
    frames(20);
    Director::instance().eventDispatcher().dispatchCustomEvent("ping");
    EXPECT_EQ(updates, u);
    EXPECT_EQ(ticks, t);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(n->position().x, halfway);

    // Back on stage: the move goes on from its place and ends 15 frames later.
    stage()->addChild(n);
    frames(14);
    EXPECT_LT(n->position().x, 300);
    frames(1);
    EXPECT_EQ(n->position(), Vec2(300, 0));
    Director::instance().eventDispatcher().dispatchCustomEvent("ping");
    EXPECT_EQ(events, 1);
    EXPECT_EQ(updates, u + 15);
}

TEST_F(NodeTest, ActionRunOffStageStartsWhenTheNodeEnters) {
    RefPtr<Node> n(Node::create());  // off stage: the test keeps it alive
    n->runAction(MoveTo::create(0.5f, {60, 0}));
    frames(10);
    EXPECT_EQ(n->position(), Vec2(0, 0));
    stage()->addChild(n.get());
    frames(29);
    EXPECT_LT(n->position().x, 60);
    frames(1);
    EXPECT_EQ(n->position(), Vec2(60, 0));
}

TEST_F(NodeTest, DestroyedOffStageNodeDropsItsRegistrations) {
    auto& events = Director::instance().eventDispatcher();
    {
        Node* n = Node::create();
        n->runAction(RepeatForever::create(RotateBy::create(1, 90)));
        n->schedule([](float) {}, "never", 1);
        events.addListenerWithSceneGraphPriority(
            EventListenerCustom::create("ping", [](EventCustom*) { FAIL(); }), n);
        EXPECT_EQ(events.listenerCount(), 1u);
    }
    frames(1);  // the pool releases the node
    EXPECT_EQ(events.listenerCount(), 0u);
    events.dispatchCustomEvent("ping");
    frames(2);
}

// --- Removal from inside a node's own call-backs ---

TEST_F(NodeTest, RemovedInsideItsOwnCallFunc) {
    bool gone = false;
    Probe* n = Probe::make(&gone, nullptr, "self");
    stage()->addChild(n);
    bool later = false;
    std::string seen;
    n->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([n, &seen] {
                                       n->removeFromParent(true);
                                       seen = n->name();  // still alive inside the call
                                       n->setPosition({1, 2});
                                   }),
                                   CallFunc::create([&] { later = true; })}));
    frames(6);
    EXPECT_EQ(seen, "self");
    EXPECT_TRUE(gone);
    EXPECT_FALSE(later);  // its actions were stopped with it
    frames(2);
}

TEST_F(NodeTest, RemovedInsideItsOwnScheduledFunction) {
    bool gone = false;
    Probe* n = Probe::make(&gone, nullptr, "timer");
    stage()->addChild(n);
    int calls = 0;
    n->schedule(
        [n, &calls](float) {
            ++calls;
            n->removeFromParent(true);
            n->unschedule("t");  // also touches its own timer
            n->setName("after");
        },
        "t", 0.05f);
    frames(10);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(gone);
}

TEST_F(NodeTest, RemovedInsideItsOwnUpdate) {
    bool gone = false;
    Probe* n = Probe::make(&gone);
    Probe* next = Probe::make();
    stage()->addChild(n);
    stage()->addChild(next);
    int nextUpdates = 0;
    frames(1);  // only the tree holds the nodes now
    n->onUpdate = [](Probe* self, float) {
        self->removeFromParent(true);
        self->setRotation(5);
    };
    next->onUpdate = [&](Probe*, float) { ++nextUpdates; };
    n->scheduleUpdate();
    next->scheduleUpdate();
    frames(3);
    EXPECT_TRUE(gone);
    EXPECT_EQ(nextUpdates, 3);  // the loop went on past the removed entry
}

TEST_F(NodeTest, RemovedInsideItsOwnTouchListener) {
    bool gone = false;
    Probe* n = Probe::make(&gone, nullptr, "touchy");
    stage()->addChild(n);
    auto* l = EventListenerTouchAllAtOnce::create();
    std::string seen;
    l->onTouchesBegan = [n, &seen](const std::vector<Touch*>&, Event* e) {
        n->removeFromParent(true);
        seen = n->name();
        EXPECT_EQ(e->currentTarget(), n);
    };
    Director::instance().eventDispatcher().addListenerWithSceneGraphPriority(l, n);
    frames(1);  // only the tree holds the node now
    Touch t;
    t.location = {10, 10};
    Director::instance().eventDispatcher().dispatchTouches(TouchPhase::Began, {t});
    EXPECT_EQ(seen, "touchy");
    EXPECT_TRUE(gone);
    EXPECT_EQ(Director::instance().eventDispatcher().listenerCount(), 0u);
    Director::instance().eventDispatcher().dispatchTouches(TouchPhase::Ended, {t});
}

TEST_F(NodeTest, RemovedInsideACustomEventHandler) {
    bool gone = false;
    Probe* n = Probe::make(&gone, nullptr, "popup");
    stage()->addChild(n);
    auto& events = Director::instance().eventDispatcher();
    int first = 0, second = 0;
    events.addListenerWithSceneGraphPriority(EventListenerCustom::create("close", [&](EventCustom*) {
                                                 ++first;
                                                 n->removeFromParent(true);
                                                 n->setVisible(false);
                                             }),
                                             n);
    // A second handler of the same node: its node left the stage, so it must not run.
    events.addListenerWithSceneGraphPriority(
        EventListenerCustom::create("close", [&](EventCustom*) { ++second; }), n);
    frames(1);  // only the tree holds the node now
    events.dispatchCustomEvent("close");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(gone);
    events.dispatchCustomEvent("close");
    EXPECT_EQ(first, 1);
}

TEST_F(NodeTest, ParentRemovedByAChildsCallFuncTakesTheChildAlong) {
    bool parentGone = false, childGone = false;
    Probe* parent = Probe::make(&parentGone);
    Probe* child = Probe::make(&childGone);
    parent->addChild(child);
    stage()->addChild(parent);
    child->runAction(Sequence::create({DelayTime::create(0.05f), CallFunc::create([parent, child] {
                                           parent->removeFromParent(true);
                                           child->setOpacity(0);  // its own node, parent gone
                                       })}));
    frames(5);
    EXPECT_TRUE(parentGone);
    EXPECT_TRUE(childGone);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// A node past one turn is turned by its angle's remainder of a turn; the engine's own remainder
// must be fmod's to the bit, or the same game would turn differently than it used to.
TEST_F(NodeTest, AnglesPastOneTurnTurnExactlyAsTheirRemainder) {
    std::vector<float> angles = {360, -360, 720, 359.99997f, 360.00003f, -719.99994f, 1e7f + 0.5f,
                                 -123456.78f, 134217700.0f, 134217728.0f, 2e9f, -3e9f, 90 + 360 * 5, -270 - 3600};
    for (int k = 1; k < 400000; k += 997) {
        const float turn = 360.0f * static_cast<float>(k);
        angles.push_back(std::nextafter(turn, 0.0f));
        angles.push_back(std::nextafter(turn, 1e30f));
        angles.push_back(-std::nextafter(turn, 0.0f));
        angles.push_back(static_cast<float>(k) * 7.31f - 1000.0f);
    }
    Node* turned = Node::create();
    Node* reduced = Node::create();
    for (Node* n : {turned, reduced}) {
        n->setContentSize({10, 20});
        n->setAnchorPoint({0.5f, 0.5f});
        n->setScale(1.5f);
    }
    for (float angle : angles) {
        turned->setRotation(angle);
        reduced->setRotation(std::fmod(angle, 360.0f));
        const Affine a = turned->nodeToParent(), b = reduced->nodeToParent();
        ASSERT_TRUE(a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty)
            << "angle " << angle;
    }
}


// A node keeps its own transform and the sine and cosine of its angle between changes; whatever
// the changes, what it hands out is what a fresh node with the same values makes. Right angles,
// also past one turn, come out exact.
TEST_F(NodeTest, KeptTransformIsAlwaysTheOneMadeFromScratch) {
    struct Change {
        float rotation, x, scale;
    };
    const float nan = std::nanf("");
    const std::vector<Change> changes = {
        {30, 0, 1},    {30, 5, 1},  {30, 5, 2},      {45, 5, 2},   {30, 5, 2},     {-0.0f, 1, 1}, {0, 2, 1},
        {90, 2, 1},    {90, 3, 1},  {90.00001f, 3, 1}, {nan, 3, 1}, {nan, 4, 1},   {90, 4, 1},    {-1, 4, 1},
        {1, 4, 1},     {359, 4, 1}, {361, 4, 1},     {450, 4, 3},  {-630, 4, 3},   {-3600.5f, 4, 3}, {180, 4, 3},
        {-90, 0, 1},   {270, 0, 1}, {0.5f, 0, 1},    {-270, 0, 1}, {1e9f, 0, 1},  {1e9f, 1, 1},
    };
    auto same = [](const Affine& a, const Affine& b) {
        auto eq = [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); };
        return eq(a.a, b.a) && eq(a.b, b.b) && eq(a.c, b.c) && eq(a.d, b.d) && eq(a.tx, b.tx) && eq(a.ty, b.ty);
    };
    auto setUp = [](Node* n, const Change& c) {
        n->setContentSize({10, 20});
        n->setAnchorPoint({0.5f, 0.5f});
        n->setRotation(c.rotation);
        n->setPosition({c.x, 7});
        n->setScale(c.scale);
    };
    Node* kept = Node::create();
    for (const Change& c : changes) {
        setUp(kept, c);
        Node* fresh = Node::create();
        setUp(fresh, c);
        ASSERT_TRUE(same(kept->nodeToParent(), fresh->nodeToParent())) << "rotation " << c.rotation << ", x " << c.x;
        const float r = std::fmod(c.rotation, 360.0f);
        if (r == 90 || r == -270) {
            EXPECT_TRUE(kept->nodeToParent().a == 0 && kept->nodeToParent().c == c.scale);
        }
        if (r == 180 || r == -180) {
            EXPECT_TRUE(kept->nodeToParent().a == -c.scale && kept->nodeToParent().b == 0);
        }
        if (r == -90 || r == 270) {
            EXPECT_TRUE(kept->nodeToParent().d == 0 && kept->nodeToParent().b == c.scale);
        }
    }
}

}  // namespace
}  // namespace vq::test
