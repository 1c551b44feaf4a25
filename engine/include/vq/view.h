// The view: the surface the game is drawn on, and the mapping between its pixels and the design
// space. With the show-all policy one uniform scale (the smaller of frame/design on each axis)
// shows the whole design area, centred, and the rest of the frame is border.
#pragma once

#include <string>

#include "vq/math.h"

namespace vq {

// Requested before the view is made: bits per channel, depth and stencil.
struct SurfaceAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

enum class ResolutionPolicy { ShowAll };

// The design size (and a new view's frame size) until the application sets its own with
// setDesignResolution: a portrait phone's 480 x 800.
inline constexpr Size kDefaultDesignSize{480, 800};

class View {
public:
    virtual ~View() = default;

    static void setSurfaceAttributes(const SurfaceAttributes& attrs);
    static SurfaceAttributes surfaceAttributes();

    // Frame size in screen pixels.
    Size frameSize() const { return frame_; }
    void setFrameSize(Size pixels);
    void setDesignResolution(Size design, ResolutionPolicy policy);
    Size designResolution() const { return design_; }
    // Pixels per design unit.
    float scale() const { return scale_; }
    // The viewport of the design area inside the frame, in pixels (top-left origin).
    Rect viewport() const;
    // A point in frame pixels (origin top left, y down) to design units (origin bottom left).
    Vec2 pixelsToDesign(Vec2 pixels) const;
    Vec2 designToPixels(Vec2 design) const;

    const std::string& title() const { return title_; }
    // Platforms that own a window show it; others ignore it.
    virtual void setTitle(const std::string& title) { title_ = title; }
    virtual bool isHeadless() const { return true; }

protected:
    void recompute();
    std::string title_;
    Size frame_ = kDefaultDesignSize;
    Size design_ = kDefaultDesignSize;
    float scale_ = 1;
    Vec2 offset_;
};

// A view with no window: the headless platform's and the phone host's surface.
class HeadlessView : public View {
public:
    explicit HeadlessView(Size framePixels);
};

}  // namespace vq
