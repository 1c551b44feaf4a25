// The headless platform: no window, a fixed clock stepped by code, input injected by code.
#include "vq/platform.h"

#include "vq/director.h"
#include "vq/view.h"

namespace vq {

HeadlessPlatform::HeadlessPlatform(Size framePixels) : frame_(framePixels) {
    Platform::setCurrent(this);
}

HeadlessPlatform::~HeadlessPlatform() {
    if (Platform::current() == this) Platform::setCurrent(nullptr);
}

// The virtual screen is the platform's frame, whatever window rectangle the app asks for: the
// phone's host works the same way, its surface has the device's size.
std::unique_ptr<View> HeadlessPlatform::createView(const std::string& title, const Rect&, float) {
    auto view = std::make_unique<HeadlessView>(frame_);
    view->setTitle(title);
    return view;
}

bool HeadlessPlatform::launch(Application& app) {
    app.prefetchFirstFrame();
    app.initSurfaceAttributes();
    // The app makes its view through createView when the director has none.
    return app.didFinishLaunching();
}

void HeadlessPlatform::stepFrames(int n) {
    Director& d = Director::instance();
    for (int i = 0; i < n && !d.isEnding(); ++i) d.drawFrame(float(d.animationInterval()));
}

void HeadlessPlatform::touch(TouchPhase phase, Vec2 location, int id) {
    oneTouch_[0] = Touch{};
    oneTouch_[0].id = id;
    oneTouch_[0].location = location;
    Director::instance().eventDispatcher().dispatchTouches(phase, oneTouch_);
}

void HeadlessPlatform::key(KeyCode code) {
    EventDispatcher& events = Director::instance().eventDispatcher();
    events.dispatchKey(code, true);
    events.dispatchKey(code, false);
}

void HeadlessPlatform::background(Application& app) { Platform::sendToBackground(app); }

void HeadlessPlatform::foreground(Application& app) { app.willEnterForeground(); }

}  // namespace vq
