/*
 * Draws a frame or a screenshot into memory at the design size. drawFrame() and saveScreenshot()
 * first pass sized(), which sets the width and height that beginFrame() clears the canvas to.
 * WindowRenderer::drawFrame() then runs the shared order of a frame through the overrides here,
 * and the pixels stay in the canvas to be copied or written out.
 */
#include "backends/soft/offscreen_renderer.h"

#include <cmath>

#include "vq/log.h"
#include "vq/texture.h"

namespace vq::detail::soft {

bool OffscreenRenderer::sized(Size design) {
    // Written as a negated range check so that a NaN side is refused too; width_ and height_ then
    // keep their earlier values.
    if (!(design.width >= 1 && design.height >= 1 && design.width <= kMaxSide && design.height <= kMaxSide)) {
        log("render: no offscreen surface for a design size of %gx%g (1..%d a side)",
            static_cast<double>(design.width), static_cast<double>(design.height), kMaxSide);
        return false;
    }
    width_ = static_cast<int>(std::lround(design.width));
    height_ = static_cast<int>(std::lround(design.height));
    return true;
}

void OffscreenRenderer::drawFrame(const FrameContent& content) {
    if (!sized(content.design)) return;
    FrameContent oneToOne = content;
    oneToOne.frame = content.design;
    WindowRenderer::drawFrame(oneToOne);
}

Size OffscreenRenderer::beginFrame() {
    canvas_.clear(width_, height_);
    return Size(static_cast<float>(width_), static_cast<float>(height_));
}

void OffscreenRenderer::clip(const Rect* area) {
    if (!area) return canvas_.setClip(0, 0, width_, height_);
    // Origin and size are rounded apart, so a width covers the same number of pixels wherever it
    // starts: x 10.4 and width 20.4 give 10 to 30.
    const long x = std::lround(area->origin.x), y = std::lround(area->origin.y);
    canvas_.setClip(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + std::lround(area->size.width)),
                    static_cast<int>(y + std::lround(area->size.height)));
}

bool OffscreenRenderer::readPixels(Image& out) {
    // Quads still gathered in the batch would otherwise be absent from the copy.
    canvas_.flush();
    out.width = canvas_.width();
    out.height = canvas_.height();
    out.pixels.assign(canvas_.pixels(), canvas_.pixels() + static_cast<std::size_t>(out.width) * out.height * 4);
    return true;
}

bool OffscreenRenderer::saveScreenshot(const FrameContent& content, const std::string& path) {
    // Asked here as well because drawFrame() returns nothing: without it a refused size would
    // write out whatever the canvas held before.
    if (!sized(content.design)) return false;
    drawFrame(content);
    // Every pixel was cleared opaque and blending keeps it so; forced anyway, as a PNG of the
    // screen must not be see-through.
    std::uint8_t* px = canvas_.pixels();
    const std::size_t bytes = static_cast<std::size_t>(canvas_.width()) * canvas_.height() * 4;
    for (std::size_t i = 3; i < bytes; i += 4) px[i] = 255;
    std::string error;
    const bool ok = writePng(path, canvas_.width(), canvas_.height(), px, static_cast<std::size_t>(canvas_.width()) * 4,
                             &error);
    if (!ok) log("render: %s: cannot write the screenshot (%s)", path.c_str(), error.c_str());
    return ok;
}

}  // namespace vq::detail::soft

namespace vq {

std::unique_ptr<Renderer> createOffscreenRenderer() { return std::make_unique<detail::soft::OffscreenRenderer>(); }

}  // namespace vq
