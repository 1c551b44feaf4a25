// The application base and the headless platform: the launch sequence, stepping frames on the
// fixed clock, injected input and the background/foreground hooks.
#include <gtest/gtest.h>

#include "core_fixtures.h"
#include "vq/action.h"
#include "vq/application.h"
#include "vq/event.h"
#include "vq/platform.h"
#include "vq/view.h"

namespace vq::test {
namespace {

// An application doing what a game's start-up does with the engine.
class TestApp : public Application {
public:
    // The hooks append to this in the order they are called, so a test compares the whole sequence
    // at once.
    std::vector<std::string> calls;
    // Passed back by didFinishLaunching, which lets a test play an application whose start fails.
    // This, the design size and the interval must be set before launch to have an effect.
    bool launchResult = true;
    Size design{480, 800};
    double interval = 1.0 / 60;
    // Records whether a view already existed, so a prefetch that came too late shows up as a
    // different string in the log.
    void prefetchFirstFrame() override {
        calls.push_back(Director::instance().view() ? "prefetch after the view" : "prefetch");
    }
    // The attributes go to the View class, not to an object, because no view need exist yet when
    // this hook runs.
    void initSurfaceAttributes() override {
        calls.push_back("surface");
        SurfaceAttributes a;
        a.depth = 24;
        a.stencil = 8;
        View::setSurfaceAttributes(a);
    }
    bool didFinishLaunching() override {
        calls.push_back("launch");
        Director& d = Director::instance();
        // A view is made only if there is none, so one supplied by the host survives. The design
        // resolution below is set on whichever view is there.
        if (!d.view()) d.setView(Platform::current()->createView("Velquar", Rect(Vec2(), design), 1.0f));
        d.view()->setDesignResolution(design, ResolutionPolicy::ShowAll);
        d.setAnimationInterval(interval);
        // The scene is created after the design size is set, and a test below expects its content
        // size to match that size.
        d.runWithScene(Scene::create());
        return launchResult;
    }
    void didEnterBackground() override {
        calls.push_back("background");
        Director::instance().stopAnimation();
    }
    void willEnterForeground() override {
        calls.push_back("foreground");
        Director::instance().startAnimation();
    }
};

using PlatformTest = CoreTest;

// Takes the launch apart: the order of the hooks, then the view, scale and scene the application
// left in the Director.
TEST_F(PlatformTest, LaunchPrefetchesAsksForSurfaceThenLaunchesAndTheAppMakesItsView) {
    HeadlessPlatform platform({1080, 1920});
    EXPECT_EQ(Platform::current(), &platform);
    TestApp app;
    EXPECT_EQ(Application::instance(), &app);
    EXPECT_TRUE(platform.launch(app));
    EXPECT_EQ(app.calls, (std::vector<std::string>{"prefetch", "surface", "launch"}));
    View* view = Director::instance().view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title(), "Velquar");
    EXPECT_TRUE(view->isHeadless());
    EXPECT_EQ(view->frameSize(), Size(1080, 1920));  // the platform's screen
    // The ratios are 1080 / 480 = 2.25 and 1920 / 800 = 2.4. Show-all takes the smaller, so the
    // whole design area fits.
    EXPECT_FLOAT_EQ(view->scale(), 2.25f);
    EXPECT_EQ(Director::instance().visibleSize(), Size(480, 800));
    EXPECT_NE(Director::instance().runningScene(), nullptr);

    TestApp failing;
    failing.launchResult = false;
    // The result of didFinishLaunching is what launch returns.
    EXPECT_FALSE(platform.launch(failing));
}

// Nothing in the engine holds on to its default 480 x 800 or 60 frames a second once the
// application has said otherwise.
TEST_F(PlatformTest, AnAppWithItsOwnDesignSizeAndFrameRateGetsThemEverywhere) {
    HeadlessPlatform platform({1080, 1920});
    TestApp app;
    app.design = {320, 568};
    app.interval = 1.0 / 30;
    ASSERT_TRUE(platform.launch(app));
    Director& d = Director::instance();
    EXPECT_EQ(d.visibleSize(), Size(320, 568));
    EXPECT_EQ(d.runningScene()->contentSize(), Size(320, 568));
    const View& view = *d.view();
    // 1080 / 320 is 3.375 and 1920 / 568 about 3.38, so the width decides. The design area is then
    // 568 * 3.375 = 1917 pixels high, 3 short of the screen.
    EXPECT_FLOAT_EQ(view.scale(), 1080.0f / 320);  // show-all: the smaller ratio
    const Rect vp = view.viewport();
    EXPECT_FLOAT_EQ(vp.size.height, 568 * 1080.0f / 320);
    // The design area's top-left pixel is the design's top-left corner, its bottom-right the other.
    const Vec2 topLeft = view.pixelsToDesign(vp.origin);
    // Pixel rows count downwards and design y upwards, so the corner with the largest pixel y has
    // design y 0.
    const Vec2 bottomRight = view.pixelsToDesign({vp.maxX(), vp.maxY()});
    EXPECT_NEAR(topLeft.x, 0, 1e-3f);
    EXPECT_NEAR(topLeft.y, 568, 1e-3f);
    EXPECT_NEAR(bottomRight.x, 320, 1e-3f);
    EXPECT_NEAR(bottomRight.y, 0, 1e-3f);

    // A move of one second takes 30 frames of the app's own rate.
    Node* n = Node::create();
    d.runningScene()->addChild(n);
    n->runAction(MoveTo::create(1.0f, {320, 568}));
    // At 1/30 s a frame, 29 frames are about 0.97 s, just short of the move's end; the next frame
    // must land exactly on the target.
    platform.stepFrames(29);
    EXPECT_NE(n->position(), Vec2(320, 568));
    platform.stepFrames(1);
    EXPECT_EQ(n->position(), Vec2(320, 568));
}

TEST_F(PlatformTest, LaunchLeavesAViewTheHostAlreadyGaveAlone) {
    HeadlessPlatform platform;
    auto hostView = std::make_unique<HeadlessView>(Size(720, 1280));
    // The plain pointer is taken before the move empties the unique_ptr, and serves to recognise
    // the view afterwards.
    View* host = hostView.get();
    Director::instance().setView(std::move(hostView));
    TestApp app;
    EXPECT_TRUE(platform.launch(app));
    EXPECT_EQ(Director::instance().view(), host);
    // The application still applied its design size to the host's view: the smaller of 720 / 480 =
    // 1.5 and 1280 / 800 = 1.6.
    EXPECT_FLOAT_EQ(host->scale(), 1.5f);
}

TEST_F(PlatformTest, StepFramesRunsTheFixedClockAndStopsWhenEnding) {
    HeadlessPlatform platform;
    TestApp app;
    platform.launch(app);
    Director& d = Director::instance();
    platform.stepFrames(30);
    EXPECT_EQ(d.totalFrames(), 30u);
    // 30 frames at 1/60 s are half a second of engine time, regardless of how long the test really
    // took.
    EXPECT_NEAR(d.time(), 0.5, 1e-6);
    d.end();
    // Once the Director has been told to end, further steps are ignored and the frame count stays
    // put.
    platform.stepFrames(10);
    EXPECT_EQ(d.totalFrames(), 30u);
}

TEST_F(PlatformTest, BackgroundFreezesThePlayAndForegroundGoesOn) {
    HeadlessPlatform platform;
    TestApp app;
    platform.launch(app);
    Node* knife = Node::create();
    Director::instance().runningScene()->addChild(knife);
    knife->runAction(MoveTo::create(0.5f, {0, 800}));
    platform.stepFrames(10);
    const Vec2 where = knife->position();
    platform.background(app);
    platform.stepFrames(100);
    EXPECT_EQ(knife->position(), where);
    platform.foreground(app);
    // The move needs 30 frames: 10 ran before the background and 20 run now. It arrives exactly,
    // so the 100 steps in between added no time.
    platform.stepFrames(20);
    EXPECT_EQ(knife->position(), Vec2(0, 800));
    EXPECT_EQ(app.calls, (std::vector<std::string>{"prefetch", "surface", "launch", "background", "foreground"}));
}

TEST_F(PlatformTest, InjectedInputArrivesAtOnce) {
    HeadlessPlatform platform;
    TestApp app;
    platform.launch(app);
    Scene* scene = Director::instance().runningScene();
    std::vector<std::string> got;
    auto* touches = EventListenerTouchAllAtOnce::create();
    touches->onTouchesBegan = [&](const std::vector<Touch*>& ts, Event*) {
        got.push_back("began " + std::to_string(int(ts[0]->location.x)) + " id " + std::to_string(ts[0]->id));
    };
    touches->onTouchesEnded = [&](const std::vector<Touch*>&, Event*) { got.push_back("ended"); };
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [&](KeyCode code, Event*) { got.push_back("key " + std::to_string(int(code))); };
    // The listeners are tied to the running scene, so the launch has to come first.
    auto& events = Director::instance().eventDispatcher();
    events.addListenerWithSceneGraphPriority(touches, scene);
    events.addListenerWithSceneGraphPriority(keys, scene);
    // The touch id 3 and the x of 42 must reach the handler unchanged, and both events are
    // expected in the log without a frame being stepped.
    platform.touch(TouchPhase::Began, {42, 7}, 3);
    platform.touch(TouchPhase::Ended, {42, 7}, 3);
    platform.key(KeyCode::Back);
    EXPECT_EQ(got, (std::vector<std::string>{"began 42 id 3", "ended", "key 6"}));
    EXPECT_EQ(Director::instance().totalFrames(), 0u);  // no frame was needed
}

TEST(Application, InstanceIsTheOneAliveObject) {
    // Uses no fixture, and relies on the applications of earlier tests having been destroyed with
    // their scopes.
    EXPECT_EQ(Application::instance(), nullptr);
    {
        TestApp app;
        EXPECT_EQ(Application::instance(), &app);
    }
    // Leaving the block destroyed the application, and the static pointer must not outlive it.
    EXPECT_EQ(Application::instance(), nullptr);
    EXPECT_EQ(Platform::current(), nullptr);
}

}  // namespace
}  // namespace vq::test
