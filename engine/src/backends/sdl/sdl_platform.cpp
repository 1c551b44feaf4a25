// The desktop platform: window, renderer, frame loop and the translation of SDL's events into the
// engine's input and lifecycle notices (see vq/desktop.h for the rules).
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "backends/sdl/gles_renderer.h"
#include "backends/sdl/sdl_files.h"
#include "backends/sdl/sdl_renderer.h"
#include "backends/sdl/sdl_window_view.h"
#include "vq/desktop.h"
#include "vq/director.h"
#include "vq/files.h"
#include "vq/log.h"
#include "vq/node.h"
#include "vq/render.h"
#include "vq/texture.h"
#include "vq/view.h"

namespace vq {

namespace {

// The renderer of the driver called `name`, accelerated, with vsync if it offers it; null, logged,
// if SDL has no such driver or cannot start it.
SDL_Renderer* createNamedRenderer(SDL_Window* window, const std::string& name, bool vsync) {
    std::string known;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) != 0 || !info.name) continue;
        if (name != info.name) {
            known += (known.empty() ? "" : ", ") + std::string(info.name);
            continue;
        }
        const Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
        SDL_Renderer* renderer = vsync ? SDL_CreateRenderer(window, i, flags | SDL_RENDERER_PRESENTVSYNC) : nullptr;
        if (!renderer) renderer = SDL_CreateRenderer(window, i, flags);
        if (!renderer) log("desktop: the render driver %s does not start (%s)", name.c_str(), SDL_GetError());
        return renderer;
    }
    log("desktop: no render driver %s (there are: %s)", name.c_str(), known.c_str());
    return nullptr;
}

// The headless driver reads its first command after this many frames; input waits for it here
// too, so that a recorded session starts where a replay can start.
constexpr std::uint64_t kFirstInputFrame = 2;

// A paced loop that fell this many intervals behind (a stall, the machine suspended) starts
// counting afresh instead of running the missed frames back to back.
constexpr double kMaxLagIntervals = 4;

}  // namespace

struct SdlPlatform::Impl {
    DesktopOptions options;
    SDL_Window* window = nullptr;
    SDL_Renderer* sdlRenderer = nullptr;
    bool firstFrameLogged = false;
    std::vector<Touch> oneTouch = std::vector<Touch>(1);  // reused: a touch makes no list
    std::unique_ptr<detail::WindowRenderer> renderer;
    detail::SdlWindowView* view = nullptr;  // owned by the director
    RefPtr<Node> overlay;
    DesktopListener* listener = nullptr;
    Application* app = nullptr;
    bool ownsVideo = false;
    bool vsync = false;
    std::string rendererName;

    // Lifecycle: the application is in the background while the window has lost the focus or is
    // minimised.
    bool focused = true;
    bool minimised = false;
    bool background = false;
    bool quit = false;

    // The one finger: the mouse's left button or the first touch-screen finger.
    enum class Source { Mouse, Finger };
    struct Pointer {
        bool down = false;
        bool toGame = false;  // its Began reached the game
        Source source = Source::Mouse;
        SDL_FingerID finger = 0;
        Vec2 last;            // design units, as last delivered
        bool movePending = false;
        Vec2 pendingPixel;
    } pointer;

    // A screenshot in progress: filled by the renderer's before-present hook.
    Image* capture = nullptr;
    bool captured = false;

    // --- Window and renderer ---
    bool initVideo();
    void closeWindow();
    bool makeRenderer(bool canvas, bool wantVsync);
    void beforePresent(detail::WindowRenderer& renderer);

    // --- Events ---
    void handleEvents();
    void handle(const SDL_Event& e);
    void handleWindowEvent(const SDL_WindowEvent& w);
    Vec2 windowPixelsOfFinger(float nx, float ny) const;
    void pointerDown(Source source, SDL_FingerID finger, Vec2 pixel);
    void pointerMove(Vec2 pixel);
    void pointerUp(Vec2 pixel);
    void flushMove();
    void deliver(TouchPhase phase, Vec2 design);
    void liftPointer();
    void backKey();
    void updateLifecycle();
    void redrawIfStopped();

    // --- Loop ---
    void loop();
};

// --- Window and renderer ---

bool SdlPlatform::Impl::initVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // The mouse as the only finger: no synthetic touches from the mouse. Touch screens do send
    // synthetic mouse events; they are told apart by SDL_TOUCH_MOUSEID and ignored.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A click that gives the window the focus is also a tap.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Android: the back key arrives as SDLK_AC_BACK instead of ending the activity.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // Android: the orientations the activity may take (SDL's port rotates to what it allows).
    if (!options.orientations.empty()) SDL_SetHint(SDL_HINT_ORIENTATIONS, options.orientations.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log("desktop: no display (%s)", SDL_GetError());
        return false;
    }
    ownsVideo = true;
    // Without a display SDL falls back to drivers that show nothing; a window nobody can see is
    // no window. Asked for by name (SDL_VIDEODRIVER) they are fine.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0 ||
                                      SDL_strcmp(driver, "evdev") == 0);
    if (invisible && !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        log("desktop: no display (SDL found only the '%s' video driver; is DISPLAY or WAYLAND_DISPLAY set?)", driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        ownsVideo = false;
        return false;
    }
    return true;
}

void SdlPlatform::Impl::beforePresent(detail::WindowRenderer& r) {
    if (overlay) drawTree(r.canvas(), overlay.get());
    if (!capture) return;
    if (!r.readPixels(*capture)) {
        log("desktop: screenshot: cannot read the window's pixels");
        return;
    }
    // The back buffer's alpha is whatever the driver left there; a screen is opaque.
    for (std::size_t i = 3; i < capture->pixels.size(); i += 4) capture->pixels[i] = 255;
    captured = true;
}

// The window's renderer: the GL ES 2 canvas (the phone's path) if `canvas`, else, or where the
// canvas cannot start, SDL's renderer.
bool SdlPlatform::Impl::makeRenderer(bool canvas, bool wantVsync) {
    if (canvas) {
        if (auto gles = detail::GlesRenderer::create(window, wantVsync)) {
            rendererName = detail::GlesRenderer::kName;
            vsync = gles->vsync();
            renderer = std::move(gles);
            return true;
        }
        log("desktop: the GL ES 2 canvas does not start; SDL's renderer draws");
    }
    const Uint32 accelerated = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (!options.renderDriver.empty()) {
        sdlRenderer = createNamedRenderer(window, options.renderDriver, wantVsync);
        if (!sdlRenderer) return false;
    } else if (!options.software) {
        if (wantVsync) sdlRenderer = SDL_CreateRenderer(window, -1, accelerated | SDL_RENDERER_PRESENTVSYNC);
        if (!sdlRenderer) sdlRenderer = SDL_CreateRenderer(window, -1, accelerated);
    }
    if (!sdlRenderer) sdlRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdlRenderer) {
        log("desktop: cannot make a renderer for the window (%s)", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdlRenderer, &info);
    rendererName = info.name ? info.name : "?";
    vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    renderer = std::make_unique<detail::SdlRenderer>(sdlRenderer);
    return true;
}

void SdlPlatform::Impl::closeWindow() {
    if (Director::instance().renderer() == renderer.get()) Director::instance().setRenderer(nullptr);
    renderer.reset();  // its textures belong to sdlRenderer or its context to the window
    if (view) view->detachWindow();
    view = nullptr;
    if (sdlRenderer) SDL_DestroyRenderer(sdlRenderer);
    sdlRenderer = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
}

std::string internalStoragePath() {
#if defined(__ANDROID__)
    const char* path = SDL_AndroidGetInternalStoragePath();
    if (path) return path;
    log("desktop: no internal storage (%s)", SDL_GetError());
#endif
    return {};
}

SdlPlatform::SdlPlatform(DesktopOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    Platform::setCurrent(this);
    // Resources through SDL's RWops: on a phone they are the APK's assets.
    FileUtils::instance().setReader(&detail::sdlFileReader());
}

SdlPlatform::~SdlPlatform() {
    impl_->overlay.reset();
    impl_->closeWindow();
    // The video subsystem stays up until the process ends: quitting it unloads the OpenGL driver,
    // and what the driver allocated (its compiled shaders among others) would be left behind
    // unreachable. The hints the platform and the audio player set go now.
    if (impl_->ownsVideo) SDL_ClearHints();
    if (Platform::current() == this) Platform::setCurrent(nullptr);
    FileUtils::instance().setReader(nullptr);
}

std::unique_ptr<View> SdlPlatform::createView(const std::string& title, const Rect& rect, float zoom) {
    Impl& im = *impl_;
    if (im.window) {
        log("desktop: the window is open already; a second view is not made");
        return nullptr;
    }
    if (!im.initVideo()) return nullptr;

    // The surface attributes the application asked for, for renderers that draw with OpenGL.
    const SurfaceAttributes attrs = View::surfaceAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attrs.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attrs.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attrs.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attrs.stencil);

    int w = im.options.width, h = im.options.height;
    if (w <= 0 || h <= 0) {
        const float z = zoom > 0 ? zoom : 1.0f;
        w = std::max(1, static_cast<int>(std::lround(rect.size.width * z)));
        h = std::max(1, static_cast<int>(std::lround(rect.size.height * z)));
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
            (w > usable.w || h > usable.h)) {
            const double s = std::min(double(usable.w) / w, double(usable.h) / h);
            const int fw = std::max(1, static_cast<int>(w * s)), fh = std::max(1, static_cast<int>(h * s));
            log("desktop: %dx%d does not fit the screen; the window opens at %dx%d", w, h, fw, fh);
            w = fw;
            h = fh;
        }
    }
    // By default the GL ES 2 canvas draws, and its context needs the window made for OpenGL; SDL's
    // renderers remake the window as they need it. Where no OpenGL window can be made (no GL
    // driver), SDL's renderer draws in a plain one.
    bool canvas = im.options.renderDriver.empty() && !im.options.software;
    const Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (im.options.fullscreen ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_RESIZABLE);
    if (canvas) {
        detail::GlesRenderer::requestContext();
        im.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                     flags | SDL_WINDOW_OPENGL);
        if (!im.window) {
            log("desktop: no OpenGL window (%s); SDL's renderer draws", SDL_GetError());
            canvas = false;
        }
    }
    if (!im.window) im.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!im.window) {
        log("desktop: cannot open a window (%s)", SDL_GetError());
        return nullptr;
    }

    if (!im.makeRenderer(canvas, im.options.vsync && im.options.paced)) {
        SDL_DestroyWindow(im.window);
        im.window = nullptr;
        return nullptr;
    }
    int ww = w, wh = h;
    SDL_GetWindowSize(im.window, &ww, &wh);
    log("desktop: window %dx%d, renderer %s, vsync %s", ww, wh, im.rendererName.c_str(), im.vsync ? "on" : "off");

    auto view = std::make_unique<detail::SdlWindowView>(im.window, Size(float(ww), float(wh)));
    view->setTitle(title);
    im.view = view.get();
    im.renderer->setBeforePresent([&im](detail::WindowRenderer& r) { im.beforePresent(r); });
    Director::instance().setRenderer(im.renderer.get());
    return view;
}

// --- Events ---

void SdlPlatform::Impl::handleEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    flushMove();
}

void SdlPlatform::Impl::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        quit = true;
        break;
    case SDL_WINDOWEVENT:
        if (window && e.window.windowID == SDL_GetWindowID(window)) handleWindowEvent(e.window);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            pointerDown(Source::Mouse, 0, {float(e.button.x), float(e.button.y)});
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID && pointer.down && pointer.source == Source::Mouse)
            pointerMove({float(e.motion.x), float(e.motion.y)});
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && pointer.down &&
            pointer.source == Source::Mouse)
            pointerUp({float(e.button.x), float(e.button.y)});
        break;
    case SDL_FINGERDOWN:
        if (!pointer.down) pointerDown(Source::Finger, e.tfinger.fingerId, windowPixelsOfFinger(e.tfinger.x, e.tfinger.y));
        break;
    case SDL_FINGERMOTION:
        if (pointer.down && pointer.source == Source::Finger && pointer.finger == e.tfinger.fingerId)
            pointerMove(windowPixelsOfFinger(e.tfinger.x, e.tfinger.y));
        break;
    case SDL_FINGERUP:
        if (pointer.down && pointer.source == Source::Finger && pointer.finger == e.tfinger.fingerId)
            pointerUp(windowPixelsOfFinger(e.tfinger.x, e.tfinger.y));
        break;
    case SDL_RENDER_DEVICE_RESET:  // a phone's GL context made again after the background
        if (renderer) renderer->deviceReset();
        break;
    case SDL_KEYUP:
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
            backKey();
        } else if (e.key.keysym.sym == SDLK_F12 && listener && !quit) {
            flushMove();
            listener->screenshotKey();
        }
        break;
    default:
        break;
    }
}

void SdlPlatform::Impl::handleWindowEvent(const SDL_WindowEvent& w) {
    switch (w.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        if (view && ww > 0 && wh > 0) {
            const Size frame = view->frameSize();
            if (frame.width != float(ww) || frame.height != float(wh)) log("desktop: window resized to %dx%d", ww, wh);
            view->setFrameSize(Size(float(ww), float(wh)));
        }
        redrawIfStopped();
        break;
    }
    case SDL_WINDOWEVENT_EXPOSED:
        redrawIfStopped();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        focused = false;
        updateLifecycle();
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        focused = true;
        updateLifecycle();
        break;
    // Not hidden and shown: SDL hides and shows a new window while it sets up OpenGL.
    case SDL_WINDOWEVENT_MINIMIZED:
        minimised = true;
        updateLifecycle();
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        minimised = false;
        updateLifecycle();
        break;
    default:
        break;
    }
}

Vec2 SdlPlatform::Impl::windowPixelsOfFinger(float nx, float ny) const {
    int w = 0, h = 0;
    if (window) SDL_GetWindowSize(window, &w, &h);
    return {nx * float(w), ny * float(h)};
}

void SdlPlatform::Impl::deliver(TouchPhase phase, Vec2 design) {
    oneTouch[0] = Touch{};
    oneTouch[0].location = design;
    Director::instance().eventDispatcher().dispatchTouches(phase, oneTouch);
}

void SdlPlatform::Impl::pointerDown(Source source, SDL_FingerID finger, Vec2 pixel) {
    if (pointer.down || background || quit || !view) return;
    pointer = Pointer{};
    pointer.down = true;
    pointer.source = source;
    pointer.finger = finger;
    pointer.last = view->pixelsToDesign(pixel);
    pointer.toGame = !listener || listener->touch(TouchPhase::Began, pointer.last);
    if (pointer.toGame) deliver(TouchPhase::Began, pointer.last);
}

// Moves are gathered and the last one of a run is delivered: once per boundary, or before the
// next other input, as a phone batches them per frame.
void SdlPlatform::Impl::pointerMove(Vec2 pixel) {
    pointer.movePending = true;
    pointer.pendingPixel = pixel;
}

void SdlPlatform::Impl::flushMove() {
    if (!pointer.down || !pointer.movePending) return;
    pointer.movePending = false;
    const Vec2 design = view->pixelsToDesign(pointer.pendingPixel);
    if (design.x == pointer.last.x && design.y == pointer.last.y) return;
    pointer.last = design;
    if (pointer.toGame && (!listener || listener->touch(TouchPhase::Moved, design)))
        deliver(TouchPhase::Moved, design);
}

void SdlPlatform::Impl::pointerUp(Vec2 pixel) {
    flushMove();
    pointer.down = false;
    pointer.last = view->pixelsToDesign(pixel);
    if (pointer.toGame && (!listener || listener->touch(TouchPhase::Ended, pointer.last)))
        deliver(TouchPhase::Ended, pointer.last);
}

void SdlPlatform::Impl::liftPointer() {
    if (!pointer.down) return;
    pointer.movePending = false;
    pointer.down = false;
    if (pointer.toGame && (!listener || listener->touch(TouchPhase::Ended, pointer.last)))
        deliver(TouchPhase::Ended, pointer.last);
}

void SdlPlatform::Impl::backKey() {
    if (background || quit) return;
    flushMove();
    if (listener && !listener->backKey()) return;
    EventDispatcher& events = Director::instance().eventDispatcher();
    events.dispatchKey(KeyCode::Back, true);
    events.dispatchKey(KeyCode::Back, false);
}

void SdlPlatform::Impl::updateLifecycle() {
    const bool away = !focused || minimised;
    if (away == background || !app) return;
    if (away) {
        liftPointer();
        background = true;
        app->didEnterBackground();
    } else {
        background = false;
        app->willEnterForeground();
    }
    if (listener) listener->lifecycle(background);
}

// While the frame loop is stopped nothing draws; a window that was uncovered or resized shows the
// frozen state again (drawn only, nothing stepped).
void SdlPlatform::Impl::redrawIfStopped() {
    Director& director = Director::instance();
    if (renderer && !director.isAnimating()) renderer->drawFrame(director.frameContent());
}

// --- Loop ---

void SdlPlatform::Impl::loop() {
    using Clock = std::chrono::steady_clock;
    Director& director = Director::instance();
    Clock::time_point next = Clock::now();
    while (!quit && !director.isEnding()) {
        if (director.totalFrames() >= kFirstInputFrame) {
            if (listener) listener->frameBoundary();
            bool more = true;
            while (more && !quit) {
                more = listener && listener->pushInput();
                handleEvents();
            }
            if (quit || director.isEnding()) break;
        }
        const double interval =
            director.animationInterval() > 0 ? director.animationInterval() : kDefaultAnimationInterval;
        if (director.isAnimating()) {
            if (listener) listener->beforeFrame();
            director.drawFrame(static_cast<float>(interval));
            if (!firstFrameLogged && renderer) {
                // On the wall clock, so that a start-up measurement outside can subtract its own.
                firstFrameLogged = true;
                const auto since = std::chrono::system_clock::now().time_since_epoch();
                log("desktop: first frame shown at %.3f ms on the wall clock",
                    std::chrono::duration<double, std::milli>(since).count());
            }
        }
        if (director.isEnding()) break;

        if (!options.paced) {
            // Nothing to step while in the background: do not spin.
            if (!director.isAnimating()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // The clock paces the loop and nothing else: frames never run faster than the interval;
        // with vsync the present has already waited for the screen.
        const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
        next += step;
        const Clock::time_point now = Clock::now();
        if (now > next + step * kMaxLagIntervals) next = now;
        if (now < next) std::this_thread::sleep_until(next);
    }
}

int SdlPlatform::run(Application& app, DesktopListener* listener) {
    Impl& im = *impl_;
    if (!im.initVideo()) return 1;
    // What the application asks for here decodes while the window opens. Not before the video
    // start: threads working beside it make it slower by about as much as they save.
    app.prefetchFirstFrame();
    im.app = &app;
    im.listener = listener;
    app.initSurfaceAttributes();
    if (!app.didFinishLaunching()) {
        log("desktop: the application did not start");
        im.app = nullptr;
        im.listener = nullptr;
        return 1;
    }
    if (!im.window) {
        log("desktop: the application made no window");
        im.app = nullptr;
        im.listener = nullptr;
        return 1;
    }
    im.loop();
    im.liftPointer();
    im.listener = nullptr;
    im.app = nullptr;
    return 0;
}

// --- While running ---

void SdlPlatform::setOverlay(Node* root) { impl_->overlay = root; }

bool SdlPlatform::screenshot(Image& out) {
    Impl& im = *impl_;
    if (!im.renderer) {
        log("desktop: screenshot: no window");
        return false;
    }
    im.capture = &out;
    im.captured = false;
    im.renderer->drawFrame(Director::instance().frameContent());
    im.capture = nullptr;
    return im.captured;
}

bool SdlPlatform::setClipboardText(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        log("desktop: the clipboard refused the text (%s)", SDL_GetError());
        return false;
    }
    return true;
}

void SdlPlatform::pushTouch(TouchPhase phase, Vec2 design) {
    Impl& im = *impl_;
    if (!im.window || !im.view) return;
    const Vec2 p = im.view->designToPixels(design);
    SDL_Event e{};
    const Sint32 x = static_cast<Sint32>(std::lround(p.x)), y = static_cast<Sint32>(std::lround(p.y));
    const Uint32 id = SDL_GetWindowID(im.window);
    if (phase == TouchPhase::Moved) {
        e.type = SDL_MOUSEMOTION;
        e.motion.timestamp = SDL_GetTicks();
        e.motion.windowID = id;
        e.motion.which = 0;
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        const bool down = phase == TouchPhase::Began;
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.timestamp = SDL_GetTicks();
        e.button.windowID = id;
        e.button.which = 0;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

void SdlPlatform::pushFinger(TouchPhase phase, Vec2 design) {
    Impl& im = *impl_;
    if (!im.window || !im.view) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(im.window, &w, &h);
    if (w <= 0 || h <= 0) return;
    const Vec2 p = im.view->designToPixels(design);
    SDL_Event e{};
    e.type = phase == TouchPhase::Began ? SDL_FINGERDOWN : phase == TouchPhase::Moved ? SDL_FINGERMOTION : SDL_FINGERUP;
    e.tfinger.timestamp = SDL_GetTicks();
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 1;
    e.tfinger.x = p.x / float(w);
    e.tfinger.y = p.y / float(h);
    e.tfinger.pressure = phase == TouchPhase::Ended ? 0.0f : 1.0f;
    e.tfinger.windowID = SDL_GetWindowID(im.window);
    SDL_PushEvent(&e);

    SDL_Event m{};
    const Sint32 x = static_cast<Sint32>(std::lround(p.x)), y = static_cast<Sint32>(std::lround(p.y));
    if (phase == TouchPhase::Moved) {
        m.type = SDL_MOUSEMOTION;
        m.motion.windowID = e.tfinger.windowID;
        m.motion.which = SDL_TOUCH_MOUSEID;
        m.motion.state = SDL_BUTTON_LMASK;
        m.motion.x = x;
        m.motion.y = y;
    } else {
        m.type = phase == TouchPhase::Began ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        m.button.windowID = e.tfinger.windowID;
        m.button.which = SDL_TOUCH_MOUSEID;
        m.button.button = SDL_BUTTON_LEFT;
        m.button.state = phase == TouchPhase::Began ? SDL_PRESSED : SDL_RELEASED;
        m.button.clicks = 1;
        m.button.x = x;
        m.button.y = y;
    }
    SDL_PushEvent(&m);
}

void SdlPlatform::pushBackKey() {
    Impl& im = *impl_;
    SDL_Event e{};
    e.key.windowID = im.window ? SDL_GetWindowID(im.window) : 0;
    e.key.keysym.sym = SDLK_ESCAPE;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

void SdlPlatform::pushFocus(bool focused) {
    Impl& im = *impl_;
    if (!im.window) return;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(im.window);
    e.window.event = focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
}

void SdlPlatform::pushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

bool SdlPlatform::vsync() const { return impl_->vsync; }

std::string SdlPlatform::rendererName() const { return impl_->rendererName; }

bool SdlPlatform::isBackground() const { return impl_->background; }

}  // namespace vq
