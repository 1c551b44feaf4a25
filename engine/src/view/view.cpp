// The view's mapping between frame pixels (origin top left, y down) and design units (origin
// bottom left, y up) under the show-all policy.
#include "vq/view.h"

#include <algorithm>

namespace vq {

namespace {
SurfaceAttributes gSurface;  // class-wide, requested before any view exists
}

void View::setSurfaceAttributes(const SurfaceAttributes& attrs) { gSurface = attrs; }

SurfaceAttributes View::surfaceAttributes() { return gSurface; }

void View::setFrameSize(Size pixels) {
    frame_ = pixels;
    recompute();
}

void View::setDesignResolution(Size design, ResolutionPolicy) {
    design_ = design;
    recompute();
}

void View::recompute() {
    if (design_.width <= 0 || design_.height <= 0 || frame_.width <= 0 || frame_.height <= 0) {
        scale_ = 1;
        offset_ = {};
        return;
    }
    // Show all: one uniform scale, the whole design area visible, the rest is border.
    scale_ = std::min(frame_.width / design_.width, frame_.height / design_.height);
    offset_ = {(frame_.width - design_.width * scale_) / 2,
               (frame_.height - design_.height * scale_) / 2};
}

Rect View::viewport() const {
    return Rect(offset_, Size(design_.width * scale_, design_.height * scale_));
}

Vec2 View::pixelsToDesign(Vec2 pixels) const {
    return {(pixels.x - offset_.x) / scale_, design_.height - (pixels.y - offset_.y) / scale_};
}

Vec2 View::designToPixels(Vec2 design) const {
    return {design.x * scale_ + offset_.x, (design_.height - design.y) * scale_ + offset_.y};
}

}  // namespace vq
