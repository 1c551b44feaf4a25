/*
 * Turns a view's placement, counted in frame units, into scale and offsets in output pixels.
 */
#include "render/pixel_mapping.h"

#include "vq/view.h"

namespace vq::detail {

PixelMapping mappingForView(const View& view, Size output) {
    const Size frame = view.frameSize();
    // A 400-wide frame on an 800-wide output gives 2, and an empty width falls back to 1. The
    // width ratio serves both axes.
    const float density = frame.width > 0 && output.width > 0 ? output.width / frame.width : 1.0f;
    const Rect vp = view.viewport();
    PixelMapping m;
    m.scale = view.scale() * density;
    m.offsetX = vp.origin.x * density;
    m.offsetY = vp.origin.y * density;
    m.designHeight = view.designResolution().height;
    return m;
}

PixelMapping mappingForFrame(Size design, Size frame, Size output) {
    HeadlessView view(frame);
    view.setDesignResolution(design, ResolutionPolicy::ShowAll);
    return mappingForView(view, output);
}

PixelMapping mappingOneToOne(float designHeight) {
    PixelMapping m;
    m.designHeight = designHeight;
    return m;
}

}  // namespace vq::detail
