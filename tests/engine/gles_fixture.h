// A GL ES 2 window renderer with no display: SDL's offscreen video driver (EGL on Mesa) makes a
// hidden 100 x 100 window and its context. Made once, and kept to the end of the process as the
// desktop keeps its video: quitting the video unloads the GL driver with what it allocated.
#pragma once

#include <SDL.h>

#include "backends/sdl/gles_renderer.h"

namespace vq::test {

// Null where no GL ES 2 context can be made (no EGL driver for this CPU).
inline detail::GlesRenderer* offscreenGles() {
    static detail::GlesRenderer* renderer = [] () -> detail::GlesRenderer* {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
        detail::GlesRenderer::requestContext();
        SDL_Window* window = SDL_CreateWindow("gles", 0, 0, 100, 100, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return nullptr;
        return detail::GlesRenderer::create(window, false).release();
    }();
    if (renderer) renderer->makeCurrent();
    return renderer;
}

}  // namespace vq::test
