// From design units (origin bottom left, y up) to a target's pixels (origin top left, y down).
// Backend-neutral, so that the arithmetic is tested without a window.
#pragma once

#include "vq/math.h"
#include "vq/view.h"

namespace vq::detail {

struct PixelMapping {
    float scale = 1;                 // pixels per design unit
    float offsetX = 0, offsetY = 0;  // the design area's top-left corner in pixels
    float designHeight = kDefaultDesignSize.height;
    Vec2 toPixels(Vec2 p) const { return {offsetX + p.x * scale, offsetY + (designHeight - p.y) * scale}; }
    // The design area in pixels: x, y of its top-left corner, width, height.
    Rect designArea(Size design) const { return Rect(offsetX, offsetY, design.width * scale, design.height * scale); }
};

// The view's show-all placement on a target of `output` pixels. The view counts in frame pixels;
// a target with more pixels than the frame (a high-density screen) scales everything by the ratio.
PixelMapping mappingForView(const View& view, Size output);
// The same for a view of `frame` pixels showing `design`.
PixelMapping mappingForFrame(Size design, Size frame, Size output);

// The design area drawn 1:1 at the target's top left (offscreen targets of the design size).
PixelMapping mappingOneToOne(float designHeight);

}  // namespace vq::detail
