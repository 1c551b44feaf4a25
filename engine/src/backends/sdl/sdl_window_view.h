// The view of an SDL window: the frame is the window's size in window coordinates (those of the
// mouse and of SDL's touch events); the renderer scales to the drawable's pixels where they differ
// (high-density screens). The platform owns the window; the director owns this view, which may
// outlive the window, so the platform detaches it before destroying the window.
#pragma once

#include <SDL.h>

#include "vq/view.h"

namespace vq::detail {

class SdlWindowView : public View {
public:
    SdlWindowView(SDL_Window* window, Size framePixels);

    void setTitle(const std::string& title) override;
    bool isHeadless() const override { return false; }

    SDL_Window* window() const { return window_; }
    void detachWindow() { window_ = nullptr; }

private:
    SDL_Window* window_;  // not owned; null once the platform closed it
};

}  // namespace vq::detail
