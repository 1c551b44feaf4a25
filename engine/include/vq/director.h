// The director (stage manager): owns the view and the running scene and runs the frame loop.
//
// One frame (Director::drawFrame), in this order:
//   0. functions queued with runAtNextBoundary, before the frame counts itself;
//   1. tasks queued with runOnMainThread, in the order they were queued;
//   2. actions of running nodes (in the order they were started);
//   3. update(dt) of nodes that asked for it (priority, then order of the requests);
//   4. functions scheduled at an interval;
//   5. a pending scene change (replaceScene / replaceSceneFade called before this point);
//   6. the fade transition's progress;
//   7. drawing, if a renderer is attached;
//   8. the autorelease pool is drained.
// While the loop is stopped (stopAnimation) drawFrame does nothing at all.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "vq/math.h"
#include "vq/render.h"

namespace vq {

class EventDispatcher;
class Node;
class Renderer;
class Scene;
class View;

// Seconds per frame until the application sets its own (setAnimationInterval): 60 a second.
inline constexpr double kDefaultAnimationInterval = 1.0 / 60;

class Director {
public:
    static Director& instance();

    // --- View ---
    View* view() const { return view_.get(); }
    void setView(std::unique_ptr<View> view);
    // The design size seen by the game: the view's design resolution (kDefaultDesignSize while
    // there is no view).
    Size visibleSize() const;
    Vec2 visibleOrigin() const;
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool displayStats() const { return displayStats_; }

    // --- Scenes ---
    void runWithScene(Scene* scene);
    // Replaces the running scene at the next frame (step 5), at once.
    void replaceScene(Scene* scene);
    // Replaces the running scene through a fade to black lasting `seconds` in all: the old scene
    // fades out over the first half, the new one fades in over the second. The fade starts at the
    // next frame (step 5) and advances from the frame after. At the midpoint the old scene leaves
    // the stage (onExit, clean-up) and the new one enters it; runningScene() is the old scene
    // until then and the new one after. No touches reach the scenes while it runs. The old scene
    // is released when the fade ends, which is also when the scene hook reports the new one.
    // A change asked for during a fade waits for its end. seconds <= 0 is a plain replaceScene.
    void replaceSceneFade(Scene* scene, float seconds, Color3B color = Color3B::black());
    // The scene on stage: the one stepped, drawn and given input.
    Scene* runningScene() const { return running_; }
    bool isInTransition() const;
    // True from a replaceScene/replaceSceneFade call until the new scene is on stage (a fade's
    // midpoint): the running scene is on its way out, and its listeners hear no more input.
    bool isReplacingScene() const;
    // Current fade progress for drawing: the overlay's alpha over the running scene (0..1), in
    // transitionColor(). 0 when no fade runs.
    float transitionOverlayAlpha() const;
    Color3B transitionColor() const;
    // What the renderer is handed to draw now: the running scene, the fade overlay (its alpha
    // rounded to a byte), the view's design and frame sizes.
    FrameContent frameContent() const;

    // Asks the application to end; the platform's loop sees isEnding() and stops.
    void end();
    bool isEnding() const { return ending_; }

    // --- Frame loop ---
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double animationInterval() const { return interval_; }
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    // One frame with a time step of dt seconds (the platform passes animationInterval() on a
    // fixed clock). Does nothing while the loop is stopped.
    void drawFrame(float dt);
    std::uint64_t totalFrames() const { return frames_; }
    // The same count, readable from any thread and inside a signal handler (a lock-free atomic),
    // and 0 while no director exists: the crash handler's session log reads it.
    static std::uint64_t framesRun();
    // Seconds of frame time since start (sum of the dt of the frames run).
    double time() const { return time_; }

    // Safe to call from any thread: fn runs on the main thread at the start of the next frame.
    void runOnMainThread(std::function<void()> fn);
    // Safe to call from any thread: fn runs on the main thread at the next frame boundary, as an
    // input would: before the next frame counts itself (totalFrames() is still the last frame's)
    // and before its runOnMainThread tasks. The host's notices come this way, so that the session
    // log and a recording put them where a replay gives them.
    void runAtNextBoundary(std::function<void()> fn);

    // The game's thread: the one that made the director until a platform claims it for the thread
    // that runs the frames (a phone's SDL thread). isMainThread() is safe from any thread.
    void claimMainThread();
    bool isMainThread() const;

    // The renderer that draws each frame (null: nothing is drawn, as in the headless driver).
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }
    Renderer* renderer() const { return renderer_; }

    EventDispatcher& eventDispatcher();

    // Tools observe scene changes: the transition hook when a change starts (seconds 0 for an
    // immediate one), the scene hook when a scene becomes the running one (for a fade: at its end).
    using TransitionHook = std::function<void(Scene* to, float seconds)>;
    using SceneHook = std::function<void(Scene* scene)>;
    void setTransitionHook(TransitionHook hook) { transitionHook_ = std::move(hook); }
    void setSceneHook(SceneHook hook) { sceneHook_ = std::move(hook); }

    // Drops the running scene, queued tasks and all state, for tests and tools that start over.
    void reset();

private:
    Director();
    ~Director();
    // Swaps the running scene: the old one leaves the stage (released unless a fade keeps it),
    // `next` (whose reference the director takes) enters it.
    void enterScene(Scene* next, bool releaseOld);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<View> view_;
    Scene* running_ = nullptr;
    Renderer* renderer_ = nullptr;
    TransitionHook transitionHook_;
    SceneHook sceneHook_;
    double interval_ = kDefaultAnimationInterval;
    double time_ = 0;
    std::uint64_t frames_ = 0;
    bool animating_ = true;
    bool ending_ = false;
    bool displayStats_ = false;
};

}  // namespace vq
