// Window renderers with no display: SDL's offscreen video driver (EGL on Mesa) makes hidden
// 100 x 100 windows and their contexts. Made once, and kept to the end of the process as the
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

// SDL's own accelerated renderer (its GL driver) on another hidden 100 x 100 window of the same
// video driver, kept as the one above is. Null where none can be made.
inline SDL_Renderer* offscreenSdlRenderer() {
    static SDL_Renderer* renderer = [] () -> SDL_Renderer* {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
        SDL_Window* window = SDL_CreateWindow("sdl", 0, 0, 100, 100, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        return window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    }();
    return renderer;
}

}  // namespace vq::test
