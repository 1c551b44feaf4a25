// The director: the frame loop, scene changes and the fade between scenes.
#include "vq/director.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "action/time_tolerance.h"
#include "director/runtime.h"
#include "director/task_queue.h"
#include "vq/base.h"
#include "vq/event.h"
#include "vq/log.h"
#include "vq/render.h"
#include "vq/scene.h"
#include "vq/store.h"
#include "vq/view.h"

namespace vq {

namespace detail {

// Leaked on purpose: nodes released by static destructors at exit still unregister here.
Scheduler& scheduler() {
    static Scheduler* s = new Scheduler;
    return *s;
}

ActionManager& actionManager() {
    static ActionManager* m = new ActionManager;
    return *m;
}

}  // namespace detail

namespace {

// Director::framesRun(): the frame count where a signal handler can read it.
std::atomic<std::uint64_t> gFramesRun{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the crash handler reads the frame count");

}  // namespace

struct Director::Impl {
    EventDispatcher dispatcher;
    detail::TaskQueue boundary;
    detail::TaskQueue tasks;
    std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};

    // A change asked for with replaceScene/replaceSceneFade, applied at step 5. Retained.
    Scene* pending = nullptr;
    float pendingSeconds = 0;  // > 0: a fade
    Color3B pendingColor;

    struct Fade {
        bool active = false;
        bool swapped = false;     // past the midpoint: the new scene is on stage
        Scene* from = nullptr;    // retained until the fade ends
        Scene* to = nullptr;      // retained; becomes running_ at the midpoint
        double duration = 0;
        double elapsed = 0;
        std::uint64_t startFrame = 0;
        Color3B color;
    } fade;

    bool inFrame = false;
};

Director& Director::instance() {
    // Never destroyed: nodes and listeners released late at exit still find the director.
    static Director* d = new Director;
    return *d;
}

Director::Director() : impl_(std::make_unique<Impl>()) {}

Director::~Director() = default;

// --- View ---

void Director::setView(std::unique_ptr<View> view) { view_ = std::move(view); }

Size Director::visibleSize() const {
    // With the show-all policy the whole design area is visible.
    return view_ ? view_->designResolution() : kDefaultDesignSize;
}

Vec2 Director::visibleOrigin() const { return {0, 0}; }

EventDispatcher& Director::eventDispatcher() { return impl_->dispatcher; }

// --- Scenes ---

// Takes over the caller's reference to `next`.
void Director::enterScene(Scene* next, bool releaseOld) {
    Scene* old = running_;
    if (old) {
        old->exitTree();
        old->cleanup();
    }
    running_ = next;
    impl_->dispatcher.sceneGraphChanged();  // listeners are ordered by the new scene's tree
    if (old && releaseOld) old->release();
    if (next) next->enterTree();
}

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (running_ || impl_->fade.active) {
        log("director: runWithScene with a scene already running; replacing it instead");
        replaceScene(scene);
        return;
    }
    // The first scene is no change from anything: no transition, but it becomes the running one.
    scene->retain();
    enterScene(scene, true);
    if (sceneHook_) sceneHook_(scene);
}

void Director::replaceScene(Scene* scene) { replaceSceneFade(scene, 0); }

void Director::replaceSceneFade(Scene* scene, float seconds, Color3B color) {
    if (!scene) return;
    scene->retain();
    if (impl_->pending) impl_->pending->release();  // the last request wins
    impl_->pending = scene;
    impl_->pendingSeconds = seconds > 0 ? seconds : 0;
    impl_->pendingColor = color;
}

bool Director::isInTransition() const { return impl_->fade.active; }

bool Director::isReplacingScene() const {
    const Impl& im = *impl_;
    return (im.pending && im.pending != running_) || (im.fade.active && !im.fade.swapped);
}

float Director::transitionOverlayAlpha() const {
    const Impl::Fade& f = impl_->fade;
    if (!f.active || f.duration <= 0) return 0;
    const double half = f.duration / 2;
    const double a = f.swapped ? 1 - (f.elapsed - half) / half : f.elapsed / half;
    return float(std::clamp(a, 0.0, 1.0));
}

Color3B Director::transitionColor() const { return impl_->fade.color; }

FrameContent Director::frameContent() const {
    FrameContent c;
    c.scene = running_;
    const float overlay = transitionOverlayAlpha();
    if (overlay > 0) {
        const Color3B color = transitionColor();
        c.fade = Color4B{color.r, color.g, color.b, static_cast<std::uint8_t>(std::fmin(overlay, 1.0f) * 255.0f + 0.5f)};
    }
    c.design = visibleSize();
    c.frame = view_ ? view_->frameSize() : c.design;
    return c;
}

void Director::end() { ending_ = true; }

// --- Frame loop ---

void Director::runOnMainThread(std::function<void()> fn) {
    if (fn) impl_->tasks.push(std::move(fn));
}

void Director::runAtNextBoundary(std::function<void()> fn) {
    if (fn) impl_->boundary.push(std::move(fn));
}

void Director::claimMainThread() { impl_->mainThread.store(std::this_thread::get_id()); }

bool Director::isMainThread() const { return impl_->mainThread.load() == std::this_thread::get_id(); }

std::uint64_t Director::framesRun() { return gFramesRun.load(std::memory_order_relaxed); }

void Director::drawFrame(float dt) {
    if (!animating_) return;
    if (impl_->inFrame) {
        log("director: drawFrame called from inside a frame; ignored");
        return;
    }
    impl_->inFrame = true;
    // 0. What came at the boundary.
    impl_->boundary.runQueued();
    ++frames_;
    gFramesRun.store(frames_, std::memory_order_relaxed);
    time_ += dt;

    // 1. Tasks from runOnMainThread, and what the store's writer has finished since.
    impl_->tasks.runQueued();
    SettingsStore::instance().poll();
    // 2. Actions.
    detail::actionManager().step(dt, frames_);
    // 3. update(dt) by priority, then order of request.
    detail::scheduler().stepUpdates(dt);
    // 4. Interval schedules.
    detail::scheduler().stepTimers(dt, frames_);

    // 5. A pending scene change; one asked for during a fade waits for its end.
    Impl::Fade& fade = impl_->fade;
    if (impl_->pending && !fade.active) {
        Scene* next = impl_->pending;
        impl_->pending = nullptr;
        if (next == running_) {
            next->release();  // already on stage
        } else if (impl_->pendingSeconds > 0) {
            fade = Impl::Fade{};
            fade.active = true;
            fade.from = running_;
            fade.to = next;
            fade.duration = impl_->pendingSeconds;
            fade.startFrame = frames_;
            fade.color = impl_->pendingColor;
            if (transitionHook_) transitionHook_(next, impl_->pendingSeconds);
        } else {
            if (transitionHook_) transitionHook_(next, 0);
            enterScene(next, true);
            if (sceneHook_) sceneHook_(next);
        }
    }

    // 6. The fade: it advances from the frame after the one it started in.
    if (fade.active && fade.startFrame < frames_) {
        fade.elapsed += dt;
        if (!fade.swapped && fade.elapsed + detail::kTimeEpsilon >= fade.duration / 2) {
            fade.swapped = true;
            // The old scene leaves the stage now but is kept until the fade ends.
            enterScene(fade.to, false);
            fade.to = nullptr;  // its reference now belongs to running_
        }
        if (fade.swapped && fade.elapsed + detail::kTimeEpsilon >= fade.duration) {
            Scene* old = fade.from;
            fade = Impl::Fade{};
            if (old) old->release();
            if (sceneHook_) sceneHook_(running_);
        }
    }

    // 7. Drawing.
    if (renderer_) renderer_->drawFrame(frameContent());

    // 8. Objects nobody kept.
    autorelease_pool::drain();
    impl_->inFrame = false;
}

void Director::reset() {
    Impl& im = *impl_;
    if (im.pending) {
        im.pending->release();
        im.pending = nullptr;
    }
    Impl::Fade fade = im.fade;
    im.fade = Impl::Fade{};
    if (fade.to) fade.to->release();  // never entered
    if (running_) {
        Scene* old = running_;
        running_ = nullptr;
        old->exitTree();
        old->cleanup();
        old->release();
    }
    // Before the midpoint `from` is the running scene (released above); after it, the fade holds it.
    if (fade.swapped && fade.from) fade.from->release();
    im.boundary.clear();
    im.tasks.clear();
    detail::actionManager().clear();
    detail::scheduler().clear();
    im.dispatcher.removeAllListeners();
    autorelease_pool::drain();
    view_.reset();
    renderer_ = nullptr;
    transitionHook_ = nullptr;
    sceneHook_ = nullptr;
    interval_ = kDefaultAnimationInterval;
    time_ = 0;
    frames_ = 0;
    gFramesRun.store(0, std::memory_order_relaxed);
    animating_ = true;
    ending_ = false;
    displayStats_ = false;
}

}  // namespace vq
