// The application: the game derives from it, and the platform calls it at fixed moments.
#pragma once

#include <memory>
#include <string>

#include "vq/math.h"

namespace vq { class View; }

namespace vq {

class Application {
public:
    Application();
    virtual ~Application();
    // The one application object, or null before it is made.
    static Application* instance();

    // First of the launch, before the platform makes the view (a good part of the start on the
    // desktop): a moment to start, on other threads, the work the first frame will wait for,
    // such as decoding its pictures (LayoutLoader::prefetch). Needs no view; files are found
    // through the search paths as they are at this moment.
    virtual void prefetchFirstFrame() {}
    // Before the view is created: request surface attributes (View::setSurfaceAttributes).
    virtual void initSurfaceAttributes() {}
    // Once, when the application has finished launching. Returns false to abort.
    virtual bool didFinishLaunching() = 0;
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
};

// The platform behind the window (or its absence). Chosen by the program's main; a view is made
// through it when the application asks for one.
class Platform {
public:
    virtual ~Platform() = default;
    // What every platform does when the application goes to the background: tells `app`, then
    // waits until every value set is on disk (a phone may end the process from then on).
    static void sendToBackground(Application& app);
    static Platform* current();
    static void setCurrent(Platform* platform);
    // Makes the view the application asked for: a window on the desktop, a virtual surface here.
    virtual std::unique_ptr<View> createView(const std::string& title, const Rect& rect, float zoom) = 0;
};

}  // namespace vq
