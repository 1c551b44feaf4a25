// The headless platform: a fixed virtual clock stepped by code and input injected by code. Tests,
// velquar-sim and benchmarks run the game on it. It renders only when asked (screenshots).
#pragma once

#include <string>
#include <vector>

#include "vq/application.h"
#include "vq/event.h"
#include "vq/math.h"
#include "vq/view.h"

namespace vq {

class HeadlessPlatform : public Platform {
public:
    // Installs itself as the current platform; the frame size is the view's pixel size.
    explicit HeadlessPlatform(Size framePixels = kDefaultDesignSize);
    ~HeadlessPlatform() override;

    std::unique_ptr<View> createView(const std::string& title, const Rect& rect, float zoom) override;

    // Runs the launch sequence of `app`: prefetchFirstFrame, initSurfaceAttributes, then
    // didFinishLaunching, in which the app makes its view through createView (a view a host set
    // beforehand is left alone). Returns didFinishLaunching's result.
    bool launch(Application& app);
    // Runs n frames of the director's animation interval each.
    void stepFrames(int n);
    // Input in design units, delivered at once (no frame is stepped).
    void touch(TouchPhase phase, Vec2 location, int id = 0);
    void key(KeyCode code);  // press and release
    void background(Application& app);
    void foreground(Application& app);

private:
    Size frame_;
    std::vector<Touch> oneTouch_ = std::vector<Touch>(1);  // reused: a touch makes no list
};

}  // namespace vq
