// The desktop platform: an SDL window as the application's view and a frame loop around it.
//
// - The window opens when the application asks for its view (Platform::createView); it can be
//   resized, and the view's show-all placement follows its size (the borders show the running
//   screen's backdrop mirrored across the design area's edges).
// - Frames run at the director's animation interval with the fixed time step of that interval:
//   the clock only paces the loop (never faster than the interval; vsync where the driver has it,
//   so frames do not tear). Game time is frames x interval, exactly as in the headless driver.
// - Input at each frame boundary, in the order the window system delivered it: the left mouse
//   button and touch screens are one finger (touch id 0; a second finger is ignored while one is
//   down), in design units through View::pixelsToDesign; Escape and the Android back key are the
//   back key (a press and release when the key comes up); losing focus or minimising sends the
//   application to the background, getting it back brings it to the foreground. A finger still
//   down when the window goes to the background is lifted where it was. No input reaches the game
//   while it is in the background, nor before frame 2 (the headless driver's first command comes
//   after frame 2, so every session can be replayed there).
// - The loop ends when the window is closed (or SIGINT/SIGTERM) or when the director ends.
//
// - Resources: while it lives, FileUtils reads through SDL's RWops (on a phone, a relative name is
//   an asset of the APK).
//
// Main thread only, like the rest of the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vq/application.h"
#include "vq/event.h"
#include "vq/math.h"

namespace vq {

class Node;
class View;
struct Image;

struct DesktopOptions {
    // Initial window size in pixels; 0 x 0: the application's rectangle times its zoom, shrunk to
    // fit the screen's usable area if it is larger.
    int width = 0, height = 0;
    // Present with vsync where the renderer offers it.
    bool vsync = true;
    // false: frames back to back, no pacing and no vsync (tests, fast replays).
    bool paced = true;
    // Use SDL's software renderer even where an accelerated one exists.
    bool software = false;
    // SDL's renderer with its render driver by name ("opengl", "opengles2", "software", ...); ""
    // draws with the engine's GL ES 2 canvas (the phone's render path), or SDL's renderer as SDL
    // chooses it where the canvas cannot start. A named driver that SDL lacks or cannot start fails
    // the window: no other takes its place.
    std::string renderDriver;
    // The whole screen, no frame, not resizable (the phone's window); the size above is then
    // the screen's.
    bool fullscreen = false;
    // The orientations the window may take, as SDL's orientations hint lists them ("Portrait");
    // "" leaves the hint alone. Only SDL's Android and iOS ports act on it.
    std::string orientations;
};

// What the platform tells the program, on the main thread. Every call happens at a frame
// boundary (between two frames), so whatever it does lands at an exact frame. A boundary, from
// frame 2 on: frameBoundary, then pushInput and the queued events in turn for as long as pushInput
// asks, then beforeFrame and the frame (beforeFrame also comes before frames 1 and 2).
class DesktopListener {
public:
    virtual ~DesktopListener() = default;
    // Once per boundary, before the window system's events of this boundary are handled.
    virtual void frameBoundary() {}
    // Events pushed from here (SdlPlatform::pushTouch ...) are handled at this boundary. Return
    // true to be called again at this boundary once they are handled.
    virtual bool pushInput() { return false; }
    // Right before the director's frame (after the input of the boundary).
    virtual void beforeFrame() {}
    // Input about to reach the game; return false to keep it from the game. For one press, a
    // refused Began makes the platform drop its moves and end as well.
    virtual bool touch(TouchPhase phase, Vec2 design) { return true; }
    virtual bool backKey() { return true; }
    // After the application was told (didEnterBackground / willEnterForeground).
    virtual void lifecycle(bool background) {}
    // F12 was released.
    virtual void screenshotKey() {}
};

// The app's private writable folder on a phone (SDL_AndroidGetInternalStoragePath: the activity's
// files folder), without a trailing '/'; "" off a phone or when SDL cannot tell.
std::string internalStoragePath();

class SdlPlatform : public Platform {
public:
    // Installs itself as the current platform.
    explicit SdlPlatform(DesktopOptions options = {});
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // Opens the window with `title` and the rectangle's size times `zoom` (unless the options
    // give a size), its renderer, and hands the renderer to the director. Null (logged) if SDL
    // cannot open a window; then the application cannot start.
    std::unique_ptr<View> createView(const std::string& title, const Rect& rect, float zoom) override;

    // Starts SDL's video, launches `app` (prefetchFirstFrame, initSurfaceAttributes, then
    // didFinishLaunching, which makes the view through createView) and runs the frame loop until
    // the window closes or the director ends. `listener` (not owned, may be null) must outlive
    // the call. Returns the process exit code: 0, or 1 if there is no display or the application
    // did not start (one log line says why).
    int run(Application& app, DesktopListener* listener = nullptr);

    // --- While run() runs ---

    // A tree drawn over every frame, in design units, above the game and its fade (the desktop
    // host's video countdown and messages). Retained until replaced; null removes it. The tree is
    // never on stage: its nodes get no actions, steps or input.
    void setOverlay(Node* root);
    // Draws the current state into the window now (no frame is stepped) and reads the window's
    // pixels into `out` (RGBA, the renderer's output size, borders included). False (logged) if
    // there is no window or the pixels cannot be read.
    bool screenshot(Image& out);
    // Puts text on the system clipboard. False (logged) if the window system refuses it.
    bool setClipboardText(const std::string& text);

    // Input as the window system would deliver it: pushed onto SDL's event queue in window
    // pixels (the design point through View::designToPixels, rounded to whole pixels) and handled
    // like any other event. From frameBoundary they land at that boundary. Test hooks.
    void pushTouch(TouchPhase phase, Vec2 design);
    // The same as a touch-screen finger (one finger), followed by the mouse event SDL makes of
    // every real touch, as the window system delivers them.
    void pushFinger(TouchPhase phase, Vec2 design);
    void pushBackKey();
    void pushFocus(bool focused);
    void pushQuit();

    // Whether presenting waits for vsync, and the renderer's name ("gles2-canvas", "opengl",
    // "software", ...).
    bool vsync() const;
    std::string rendererName() const;
    bool isBackground() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vq
