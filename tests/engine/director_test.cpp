// The director: the order of one frame, scene changes and the fade, the frozen loop, the
// main-thread queue and interval schedules.
#include <gtest/gtest.h>

#include <thread>

#include "core_fixtures.h"
#include "vq/action.h"
#include "vq/event.h"
#include "vq/render.h"
#include "vq/view.h"

namespace vq::test {
namespace {

using DirectorTest = CoreTest;

// Stands in for a real renderer: keeps the content of the latest frame and lets a test log the
// moment of drawing. The director is given its address, so each test that sets it clears it again
// before the local object goes away.
class HookRenderer : public Renderer {
public:
    std::function<void()> onDraw;
    FrameContent last;
    void drawFrame(const FrameContent& content) override {
        last = content;
        if (onDraw) onDraw();
    }
    bool saveScreenshot(const FrameContent&, const std::string&) override { return false; }
};

// Leaves a mark in the log when it is destroyed, which makes the end-of-frame release visible
// among the other steps. The log must outlive it.
class LoggedRef : public Ref {
public:
    explicit LoggedRef(std::vector<std::string>* log) : log_(log) {}
    ~LoggedRef() override { log_->push_back("drain"); }

private:
    std::vector<std::string>* log_;
};

// Puts one entry in the log for each step of a frame, then draws a single frame and compares the
// whole sequence. The set-up order differs from the expected one, so the result cannot come from
// registration order.
TEST_F(DirectorTest, OneFrameRunsItsStepsInTheDocumentedOrder) {
    Director& d = Director::instance();
    Scene* first = stage();
    HookRenderer renderer;
    renderer.onDraw = [&] { log.push_back("draw"); };
    d.setRenderer(&renderer);

    Node* actor = Node::create();
    first->addChild(actor);
    actor->runAction(CallFunc::create([&] { log.push_back("action"); }));
    actor->schedule([&](float) { log.push_back("timer"); }, "t");
    // Priority 5 is registered first but must run last; the two requests at -1 must keep their
    // order of registration.
    const std::pair<int, const char*> requests[] = {{5, "update 5"}, {-1, "update -1 a"}, {-1, "update -1 b"}};
    for (const auto& [priority, label] : requests) {
        Probe* p = Probe::make();
        std::string text = label;
        // The text is captured by value because the callback runs after this loop iteration has
        // ended.
        p->onUpdate = [this, text](Probe*, float) { log.push_back(text); };
        first->addChild(p);
        p->scheduleUpdate(priority);
    }
    d.runOnMainThread([&] {
        log.push_back("task");
        (new LoggedRef(&log))->autorelease();  // nobody keeps it: gone at the end of the frame
    });
    Scene* next = ProbeScene::make(nullptr, &log, "next");
    d.replaceScene(next);
    d.setSceneHook([&](Scene* s) { log.push_back("scene " + s->name()); });

    d.drawFrame(kFrame);
    // Actions come before even the negative priorities. The old scene's timer still fires in the
    // frame that replaces it, since the swap follows the timers, and the new scene is in place
    // when drawing starts.
    EXPECT_EQ(log, (std::vector<std::string>{"task", "action", "update -1 a", "update -1 b", "update 5",
                                             "timer", "enter next", "scene next", "draw", "drain"}));
    d.setRenderer(nullptr);
}

TEST_F(DirectorTest, FadeStepsComeAfterTimersAndBeforeDrawing) {
    Director& d = Director::instance();
    HookRenderer renderer;
    renderer.onDraw = [&] { log.push_back("draw"); };
    d.setRenderer(&renderer);
    d.runWithScene(ProbeScene::make(nullptr, &log, "old"));
    Node* clock = Node::create();
    d.runningScene()->addChild(clock);
    clock->schedule([&](float) { log.push_back("timer"); }, "t");
    d.setTransitionHook([&](Scene*, float) { log.push_back("transition"); });
    d.setSceneHook([&](Scene* s) { log.push_back("scene " + s->name()); });
    // Drops what entering the old scene logged, so that the comparison starts with the fade.
    log.clear();
    // Two frames is the shortest fade with a midpoint on a frame of its own: the first frame
    // starts it at zero, the second reaches half, the third the end.
    d.replaceSceneFade(ProbeScene::make(nullptr, &log, "new"), 2 * kFrame);
    frames(3);  // start, midpoint, end
    const std::vector<std::string> expected{
        "timer", "transition", "draw",                // frame 1: the fade starts
        "timer", "exit old",   "enter new", "draw",   // frame 2: midpoint
        "scene new", "draw"};                         // frame 3: the end; the timer went with its scene
    // In frame 2 the timer still comes before the exit, which shows that the fade moves on after
    // the timers.
    EXPECT_EQ(log, expected);
    d.setRenderer(nullptr);
}

TEST_F(DirectorTest, ReplaceSceneTakesEffectAtTheNextFrameAndReleasesTheOldScene) {
    bool aGone = false, unusedGone = false;
    Director& d = Director::instance();
    d.setTransitionHook([&](Scene* s, float seconds) {
        // Logs tenths of a second as a whole number: 0 for a plain replacement, 8 for a fade of
        // 0.8 s.
        log.push_back("transition " + s->name() + " " + std::to_string(int(seconds * 10)));
    });
    d.setSceneHook([&](Scene* s) { log.push_back("scene " + s->name()); });
    Scene* a = ProbeScene::make(&aGone, &log, "a");
    d.runWithScene(a);  // the first scene enters at once; it changes from nothing: no transition
    EXPECT_EQ(d.runningScene(), a);
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "scene a"}));
    log.clear();

    // This request is overtaken before a frame runs, so its scene must be released without having
    // entered; the log further down has no line for it.
    d.replaceScene(ProbeScene::make(&unusedGone, &log, "unused"));
    Scene* b = ProbeScene::make(nullptr, &log, "b");
    d.replaceScene(b);  // the last request wins
    EXPECT_EQ(d.runningScene(), a);
    // The request alone changes nothing: neither the running scene nor the log moves until a frame
    // is drawn.
    EXPECT_TRUE(log.empty());
    frames(1);
    EXPECT_EQ(d.runningScene(), b);
    // The transition hook hears of the change before the old scene leaves, the scene hook after
    // the new one has entered.
    EXPECT_EQ(log, (std::vector<std::string>{"transition b 0", "exit a", "enter b", "scene b"}));
    EXPECT_TRUE(aGone);
    EXPECT_TRUE(unusedGone);
}

TEST_F(DirectorTest, FadeSwapsAtItsMidpointBlocksTouchesAndReleasesTheOldSceneAtItsEnd) {
    bool oldGone = false;
    Director& d = Director::instance();
    auto& events = d.eventDispatcher();
    Scene* oldScene = ProbeScene::make(&oldGone, &log, "old");
    d.runWithScene(oldScene);
    Scene* newScene = ProbeScene::make(nullptr, &log, "new");
    int oldTouches = 0, newTouches = 0;
    auto* onOld = EventListenerTouchAllAtOnce::create();
    onOld->onTouchesBegan = [&](const std::vector<Touch*>&, Event*) { ++oldTouches; };
    events.addListenerWithSceneGraphPriority(onOld, oldScene);
    auto* onNew = EventListenerTouchAllAtOnce::create();
    onNew->onTouchesBegan = [&](const std::vector<Touch*>&, Event*) { ++newTouches; };
    events.addListenerWithSceneGraphPriority(onNew, newScene);
    auto tap = [&] {
        Touch t;
        t.location = {240, 400};
        events.dispatchTouches(TouchPhase::Began, {t});
        events.dispatchTouches(TouchPhase::Ended, {t});
    };
    d.setTransitionHook([&](Scene* s, float seconds) {
        log.push_back("transition " + s->name() + " " + std::to_string(int(seconds * 10)));
    });
    d.setSceneHook([&](Scene* s) { log.push_back("scene " + s->name()); });
    log.clear();

    tap();
    d.replaceSceneFade(newScene, 0.8f);
    tap();  // the fade has not started yet, but the old scene is on its way out
    EXPECT_EQ(oldTouches, 1);
    frames(1);  // the fade starts
    EXPECT_TRUE(d.isInTransition());
    EXPECT_EQ(d.transitionOverlayAlpha(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"transition new 8"}));
    tap();
    frames(23);  // fading out
    EXPECT_EQ(d.runningScene(), oldScene);
    EXPECT_NEAR(d.transitionOverlayAlpha(), 23.0f / 24, 1e-3f);
    frames(1);  // midpoint: the old scene leaves, the new one enters, under full black
    EXPECT_EQ(d.runningScene(), newScene);
    EXPECT_NEAR(d.transitionOverlayAlpha(), 1, 1e-5f);
    EXPECT_EQ(log, (std::vector<std::string>{"transition new 8", "exit old", "enter new"}));
    EXPECT_FALSE(oldGone);
    tap();
    frames(12);
    EXPECT_NEAR(d.transitionOverlayAlpha(), 0.5f, 1e-3f);
    frames(11);
    EXPECT_TRUE(d.isInTransition());
    tap();
    EXPECT_EQ(oldTouches, 1);
    EXPECT_EQ(newTouches, 0);
    frames(1);  // the end: 48 frames of 1/60 after the start
    EXPECT_FALSE(d.isInTransition());
    EXPECT_EQ(d.transitionOverlayAlpha(), 0);
    EXPECT_EQ(log.back(), "scene new");
    EXPECT_TRUE(oldGone);
    tap();
    EXPECT_EQ(newTouches, 1);
}

// A finger put down under the fade and lifted after it: the new scene hears neither half of
// that gesture (no end without a begin), and the next gesture normally.
TEST_F(DirectorTest, AGestureThatBeganUnderTheFadeStaysUnheardAfterIt) {
    Director& d = Director::instance();
    auto& events = d.eventDispatcher();
    d.runWithScene(Scene::create());
    Scene* newScene = Scene::create();
    // Collects a letter for the phase and the number of touches delivered: "m1" is one move with a
    // single finger in it.
    std::string heard;
    auto* l = EventListenerTouchAllAtOnce::create();
    l->onTouchesBegan = [&](const std::vector<Touch*>& t, Event*) { heard += "b" + std::to_string(t.size()); };
    l->onTouchesMoved = [&](const std::vector<Touch*>& t, Event*) { heard += "m" + std::to_string(t.size()); };
    l->onTouchesEnded = [&](const std::vector<Touch*>& t, Event*) { heard += "e" + std::to_string(t.size()); };
    events.addListenerWithSceneGraphPriority(l, newScene);
    // Sends all ids in one dispatch, so a gesture that should be unheard can be mixed with one
    // that should be heard.
    auto touch = [&](TouchPhase phase, std::initializer_list<int> ids) {
        std::vector<Touch> ts;
        for (int id : ids) {
            Touch t;
            t.id = id;
            t.location = {240, 400};
            ts.push_back(t);
        }
        events.dispatchTouches(phase, ts);
    };
    d.replaceSceneFade(newScene, 0.2f);
    frames(1);
    ASSERT_TRUE(d.isInTransition());
    // Finger 0 goes down while input is blocked. The 12 frames after it are the 0.2 s of the fade,
    // so the finger is lifted only once the new scene is running.
    touch(TouchPhase::Began, {0});
    frames(12);
    ASSERT_FALSE(d.isInTransition());
    ASSERT_EQ(d.runningScene(), newScene);
    touch(TouchPhase::Began, {1});  // a second finger, after the fade
    touch(TouchPhase::Moved, {0, 1});
    touch(TouchPhase::Ended, {0, 1});
    // Each dispatch carried two touches, yet the listener is given one: finger 0 is filtered out
    // of the list without holding back finger 1.
    EXPECT_EQ(heard, "b1m1e1");  // only finger 1
    heard.clear();
    // The end of the unheard gesture must also clear its mark on id 0, or this new one would be
    // lost as well.
    touch(TouchPhase::Began, {0});  // id 0 again: a new gesture
    touch(TouchPhase::Ended, {0});
    EXPECT_EQ(heard, "b1e1");
}

// The back key from the moment a change is asked for to the fade's midpoint reaches no
// listener of the scene on its way out; the scene fading in hears it, and so does a listener of a
// fixed priority all along.
TEST_F(DirectorTest, KeysPassByTheSceneOnItsWayOut) {
    Director& d = Director::instance();
    auto& events = d.eventDispatcher();
    Scene* oldScene = stage();
    Scene* newScene = Scene::create();
    std::string heard;
    auto listen = [&](const std::string& who, Scene* scene) {
        auto* l = EventListenerKeyboard::create();
        l->onKeyReleased = [&heard, who](KeyCode, Event*) { heard += who; };
        if (scene)
            events.addListenerWithSceneGraphPriority(l, scene);
        else
            events.addListenerWithFixedPriority(l, 1);
    };
    listen("o", oldScene);
    listen("n", newScene);
    listen("f", nullptr);
    auto back = [&] { events.dispatchKey(KeyCode::Back, false); };
    back();
    EXPECT_EQ(heard, "of");
    heard.clear();
    d.replaceSceneFade(newScene, 0.8f);
    back();  // asked for, not started
    frames(2);
    back();  // fading out
    frames(22);
    back();  // the last frame before the midpoint
    EXPECT_EQ(d.runningScene(), oldScene);
    EXPECT_EQ(heard, "fff");
    heard.clear();
    frames(1);  // the midpoint
    ASSERT_EQ(d.runningScene(), newScene);
    ASSERT_TRUE(d.isInTransition());
    back();
    EXPECT_EQ(heard, "nf");
    // A change asked for now waits for the fade's end; the keys wait with it.
    heard.clear();
    Scene* third = Scene::create();
    d.replaceScene(third);
    back();
    frames(25);  // the fade ends, then the waiting change is made
    ASSERT_EQ(d.runningScene(), third);
    EXPECT_EQ(heard, "f");
}

// Two fingers lifted in one dispatch, each on a button of the running scene: the first button
// replaces the scene, the second one is not pressed any more.
TEST_F(DirectorTest, TheFirstOfTwoButtonsThatReplacesTheSceneWins) {
    Director& d = Director::instance();
    auto& events = d.eventDispatcher();
    Scene* s = stage();
    std::string pressed;
    auto button = [&](const std::string& name, Rect area) {
        Node* n = Node::create();
        s->addChild(n);
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(true);
        l->onTouchBegan = [area](Touch* t, Event*) { return area.contains(t->location); };
        l->onTouchEnded = [&pressed, &d, name](Touch*, Event*) {
            pressed += name;
            d.replaceSceneFade(Scene::create(), 0.8f);
        };
        events.addListenerWithSceneGraphPriority(l, n);
    };
    button("a", Rect(0, 0, 100, 100));
    button("b", Rect(200, 0, 100, 100));
    std::vector<Touch> fingers(2);
    fingers[0].id = 0;
    fingers[0].location = {50, 50};
    fingers[1].id = 1;
    fingers[1].location = {250, 50};
    events.dispatchTouches(TouchPhase::Began, fingers);
    frames(1);
    events.dispatchTouches(TouchPhase::Ended, fingers);
    EXPECT_EQ(pressed, "a");
}

TEST_F(DirectorTest, ChangeAskedForDuringAFadeWaitsForItsEnd) {
    Director& d = Director::instance();
    stage();
    Scene* faded = Scene::create();
    // A created scene would otherwise be released at the end of the frame, before it is handed
    // over three frames later.
    RefPtr<Scene> after(Scene::create());  // asked for later: kept until then
    d.replaceSceneFade(faded, 0.2f);
    frames(3);
    // Asked for after the start frame and 2 of the 12 steps. The 9 frames that follow bring it to
    // 11, one short of the end.
    d.replaceScene(after.get());
    frames(9);
    EXPECT_TRUE(d.isInTransition());
    frames(1);  // frame 13 (the start frame plus 12 steps of 1/60) ends the fade
    EXPECT_FALSE(d.isInTransition());
    EXPECT_EQ(d.runningScene(), faded);
    frames(1);
    // The waiting change takes effect in the frame after the fade's last one, so the faded scene
    // runs for a frame in between.
    EXPECT_EQ(d.runningScene(), after.get());
}

TEST_F(DirectorTest, StoppedLoopFreezesActionsExactlyWhereTheyStood) {
    Director& d = Director::instance();
    Node* n = Node::create();
    stage()->addChild(n);
    int updates = 0;
    Probe* p = Probe::make();
    p->onUpdate = [&](Probe*, float) { ++updates; };
    stage()->addChild(p);
    p->scheduleUpdate();
    // 0.5 s is 30 frames: 10 run before the stop, then 19 and 1 after it. Had the stopped frames
    // counted, the move would be over long before the check that it is still short of 300.
    n->runAction(MoveTo::create(0.5f, {300, 0}));
    frames(10);
    const Vec2 where = n->position();
    const std::uint64_t frameCount = d.totalFrames();
    const double time = d.time();
    d.stopAnimation();
    frames(50);
    // Exact comparison is right here: a frozen loop must not touch the values at all, not even by
    // a rounding error.
    EXPECT_EQ(n->position(), where);
    EXPECT_EQ(d.totalFrames(), frameCount);
    EXPECT_EQ(d.time(), time);
    EXPECT_EQ(updates, 10);
    d.startAnimation();
    frames(19);
    EXPECT_LT(n->position().x, 300);
    frames(1);
    EXPECT_EQ(n->position(), Vec2(300, 0));
    // 10 updates before the stop and 20 after it; the 50 stopped frames add none.
    EXPECT_EQ(updates, 30);
}

TEST_F(DirectorTest, RunOnMainThreadFromOtherThreadsArrivesAtTheNextFrame) {
    Director& d = Director::instance();
    const std::thread::id mainThread = std::this_thread::get_id();
    // Needs no lock because the tasks that fill it run on the main thread; the other threads only
    // queue them.
    std::vector<std::pair<int, int>> got;  // (thread, sequence), touched on the main thread only
    std::thread::id ranOn;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i)
                d.runOnMainThread([&, t, i] {
                    // The thread and sequence numbers are captured by value, as both loop
                    // variables are gone by the time the task runs.
                    got.emplace_back(t, i);
                    ranOn = std::this_thread::get_id();
                });
        });
    for (auto& t : threads) t.join();
    // All threads have finished queuing, yet nothing has run: tasks wait for a frame.
    EXPECT_TRUE(got.empty());
    frames(1);
    // A single frame empties the whole queue, 4 * 250 tasks.
    ASSERT_EQ(got.size(), 1000u);
    EXPECT_EQ(ranOn, mainThread);
    // Starting from -1 makes 0 the first number expected of each thread. How the threads
    // interleave is left open.
    int last[4] = {-1, -1, -1, -1};
    for (const auto& [t, i] : got) {
        EXPECT_EQ(i, last[t] + 1);  // each thread's tasks in the order it queued them
        last[t] = i;
    }
}

TEST_F(DirectorTest, TaskQueuedByATaskRunsInTheNextFrame) {
    Director& d = Director::instance();
    std::vector<std::uint64_t> ranIn;
    d.runOnMainThread([&] {
        ranIn.push_back(d.totalFrames());
        d.runOnMainThread([&] { ranIn.push_back(d.totalFrames()); });
    });
    frames(3);
    // The outer task already sees frame 1, so the count goes up before tasks run. The inner one
    // waits for frame 2 instead of extending the queue being worked off, and the third frame adds
    // nothing.
    EXPECT_EQ(ranIn, (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(DirectorTest, IntervalSchedulesHonourDelayIntervalAndRepeat) {
    Node* n = Node::create();
    stage()->addChild(n);
    int frame = 0;
    std::vector<int> repeated, once, every;
    float everyDt = 0;
    // Interval 0.1 s, 2 repeats, first call after 0.25 s. At 60 frames a second that is frame 15,
    // then every 6 frames: 21 and 27, three calls in all.
    n->schedule([&](float) { repeated.push_back(frame); }, "repeated", 0.1f, 2, 0.25f);
    n->scheduleOnce([&](float) { once.push_back(frame); }, "once", 0.5f);
    n->schedule([&](float dt) { every.push_back(frame); everyDt = dt; }, "every");
    // The second schedule under the key "dup" replaces this one before a frame runs, so its
    // callback must not be reached.
    n->schedule([&](float) { FAIL() << "replaced by the same key"; }, "dup", 0.05f);
    n->schedule([](float) {}, "dup", 0.05f);
    // The callbacks hold a reference to this loop variable, so they record the number of the frame
    // that is being drawn.
    for (frame = 1; frame <= 60; ++frame) {
        // Taken away before frame 11 is drawn, which leaves the calls of frames 1 to 10.
        if (frame == 11) n->unschedule("every");
        Director::instance().drawFrame(kFrame);
    }
    EXPECT_EQ(repeated, (std::vector<int>{15, 21, 27}));
    EXPECT_EQ(once, (std::vector<int>{30}));
    EXPECT_EQ(every.size(), 10u);
    EXPECT_FLOAT_EQ(everyDt, kFrame);
    // Schedules that have used up their calls disappear by themselves, just like the one removed
    // by hand. The replacement under "dup" has no repeat limit and stays.
    EXPECT_FALSE(n->isScheduled("repeated"));
    EXPECT_FALSE(n->isScheduled("once"));
    EXPECT_FALSE(n->isScheduled("every"));
    EXPECT_TRUE(n->isScheduled("dup"));
}

TEST_F(DirectorTest, EveryFrameScheduleAfterADelayCallsOnceAFrame) {
    Node* n = Node::create();
    stage()->addChild(n);
    int frame = 0;
    std::vector<int> endless, counted;
    std::vector<float> args;
    // An interval of 0 means once a frame. After a long delay the schedule must settle into that
    // rhythm and not make up for the frames it waited.
    n->schedule([&](float dt) { endless.push_back(frame); args.push_back(dt); }, "endless", 0,
                Node::kRepeatForever, 0.1f);
    n->schedule([&](float) { counted.push_back(frame); }, "counted", 0, 2, 0.1f);
    // Nine frames reach past the last counted call, in frame 8, so an extra repeat would show up
    // in frame 9.
    for (frame = 1; frame <= 9; ++frame) Director::instance().drawFrame(kFrame);
    // The delay runs out in frame 6: one call there, then one in every frame after it.
    EXPECT_EQ(endless, (std::vector<int>{6, 7, 8, 9}));
    EXPECT_EQ(counted, (std::vector<int>{6, 7, 8}));  // the first call and 2 repeats
    // Each call gets the time since the one before (the first: since it was scheduled).
    EXPECT_EQ(args, (std::vector<float>{0.1f, kFrame, kFrame, kFrame}));
}

TEST_F(DirectorTest, VisibleSizeComesFromTheViewsDesignResolution) {
    Director& d = Director::instance();
    // Without a view the director falls back to a fixed size.
    EXPECT_EQ(d.visibleSize(), Size(480, 800));  // no view yet
    auto view = std::make_unique<HeadlessView>(Size(1080, 1920));
    view->setDesignResolution({320, 480}, ResolutionPolicy::ShowAll);
    // Ownership passes to the director, so the design resolution is set while the test still holds
    // the pointer.
    d.setView(std::move(view));
    EXPECT_EQ(d.visibleSize(), Size(320, 480));
    // A scene takes its size from the director when it is created, so one made after the view was
    // set has the new size.
    EXPECT_EQ(Scene::create()->contentSize(), Size(320, 480));
}

// The renderer is handed what to draw: the running scene, the fade overlay's colour and alpha at
// that frame, the design and frame sizes of the view.
TEST_F(DirectorTest, TheRendererIsHandedTheSceneTheFadeAndTheSizesOfEachFrame) {
    Director& d = Director::instance();
    auto view = std::make_unique<HeadlessView>(Size(600, 900));
    view->setDesignResolution({320, 480}, ResolutionPolicy::ShowAll);
    d.setView(std::move(view));
    HookRenderer renderer;
    d.setRenderer(&renderer);
    Scene* first = ProbeScene::make(nullptr, &log, "first");
    d.runWithScene(first);
    frames(1);
    EXPECT_EQ(renderer.last.scene, first);
    // With no fade running the overlay is handed over fully transparent.
    EXPECT_EQ(renderer.last.fade.a, 0);
    EXPECT_EQ(renderer.last.design, Size(320, 480));
    EXPECT_EQ(renderer.last.frame, Size(600, 900));

    Scene* second = ProbeScene::make(nullptr, &log, "second");
    d.replaceSceneFade(second, 4 * kFrame, Color3B{10, 20, 30});
    // The fade lasts 4 frames, so full cover comes after 2 steps. The first of these frames starts
    // it and the second is one step, half the alpha: 255 / 2 = 127.5, rounded to 128.
    frames(2);  // the fade starts, then a quarter of it: half way to the full overlay
    EXPECT_EQ(renderer.last.scene, first);
    EXPECT_EQ(renderer.last.fade, (Color4B{10, 20, 30, 128}));
    frames(1);  // the midpoint: the new scene under the full overlay
    EXPECT_EQ(renderer.last.scene, second);
    EXPECT_EQ(renderer.last.fade, (Color4B{10, 20, 30, 255}));
    frames(2);
    // Two more steps make 4, the end of the fade, and the overlay is clear again.
    EXPECT_EQ(renderer.last.fade.a, 0);
    d.setRenderer(nullptr);
}

TEST_F(DirectorTest, EndIsSeenByTheLoopAndResetDropsEverything) {
    Director& d = Director::instance();
    bool gone = false;
    d.runWithScene(ProbeScene::make(&gone));
    frames(2);
    d.end();
    // end() raises a flag for the loop to see, and reset() must lower it again, or the next run
    // would stop at once.
    EXPECT_TRUE(d.isEnding());
    d.reset();
    // The director held the scene, so dropping it destroys it, and the frame count starts again
    // from zero.
    EXPECT_TRUE(gone);
    EXPECT_EQ(d.runningScene(), nullptr);
    EXPECT_EQ(d.totalFrames(), 0u);
    EXPECT_FALSE(d.isEnding());
}

}  // namespace
}  // namespace vq::test
