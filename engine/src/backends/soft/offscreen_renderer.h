// The offscreen renderer: the frame a window draws (WindowRenderer), drawn by the software canvas
// into pixels of the design size at 1:1, with no display, no video driver and no SDL_Init. Its
// pictures are the same bytes on every CPU. velquar-sim's screenshots and the tests use it
// (createOffscreenRenderer()).
#pragma once

#include <string>

#include "backends/sdl/window_renderer.h"
#include "backends/soft/soft_canvas.h"

namespace vq::detail::soft {

class OffscreenRenderer final : public WindowRenderer {
public:
    // The largest design side it draws.
    static constexpr int kMaxSide = 8192;

    // At the design size, whatever frame the content names; nothing (logged) for a design size
    // out of 1..kMaxSide.
    void drawFrame(const FrameContent& content) override;
    // Draws `content` and writes it as a PNG (alpha opaque).
    bool saveScreenshot(const FrameContent& content, const std::string& path) override;

    SoftCanvas& canvas() override { return canvas_; }
    bool readPixels(Image& out) override;
    void deviceReset() override {}  // no device: nothing to lose

private:
    Size beginFrame() override;
    void clip(const Rect* area) override;
    void present() override { canvas_.endFrame(); }
    bool sized(Size design);

    SoftCanvas canvas_;
    int width_ = 0, height_ = 0;
};

}  // namespace vq::detail::soft
