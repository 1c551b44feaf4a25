// What the desktop platform's window renderers share: the order of a frame, the hook where the
// platform draws its overlay and reads the pixels, and screenshots drawn offscreen.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "backends/sdl/batch_canvas.h"
#include "vq/render.h"

namespace vq {
struct Image;
}

namespace vq::detail {

// Each frame: black, the design area placed by show-all (scaled by output / frame pixels on a
// high-density screen), the border filled with the scene's backdrop, the scene (running on into
// the border, unclipped), the covering pictures above the backdrop and the fade over the border,
// then the before-present hook over the whole target, then present.
class WindowRenderer : public Renderer {
public:
    void drawFrame(const FrameContent& content) override;
    // Always offscreen at the design size (never the window's pixels), so shots are comparable.
    bool saveScreenshot(const FrameContent& content, const std::string& path) override;

    virtual BatchCanvas& canvas() = 0;
    // The pixels drawn so far (RGBA, top row first, the target's size; alpha as the driver left
    // it). False, logged, if they cannot be read.
    virtual bool readPixels(Image& out) = 0;
    // The device lost what it held (SDL_RENDER_DEVICE_RESET: a phone's GL context made again
    // after the app was in the background): the copies of the pictures and whatever else the
    // renderer keeps on the device are made again before the next frame draws.
    virtual void deviceReset() = 0;

    // Runs after the frame is drawn and before it is shown, with the canvas still mapped to the
    // design area and not clipped: the desktop platform draws its overlay and reads the window's
    // pixels there.
    using BeforePresent = std::function<void(WindowRenderer&)>;
    void setBeforePresent(BeforePresent fn) { beforePresent_ = std::move(fn); }

protected:
    // Clears the target to black and returns its size in pixels.
    virtual Size beginFrame() = 0;
    // Limits drawing to `area` (target pixels, top-left origin); null: the whole target.
    virtual void clip(const Rect* area) = 0;
    // Shows the frame (the canvas is flushed).
    virtual void present() = 0;

private:
    BeforePresent beforePresent_;
    std::unique_ptr<Renderer> offscreen_;  // made on the first screenshot
};

}  // namespace vq::detail
