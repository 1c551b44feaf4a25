/*
 * Passes title changes on to the SDL window while one is attached.
 */
#include "backends/sdl/sdl_window_view.h"

namespace vq::detail {

SdlWindowView::SdlWindowView(SDL_Window* window, Size framePixels) : window_(window) {
    setFrameSize(framePixels);
}

void SdlWindowView::setTitle(const std::string& title) {
    View::setTitle(title);
    // Null after detachWindow(): only View::setTitle takes effect.
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

}  // namespace vq::detail
