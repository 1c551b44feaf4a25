// The window renderer on a GL ES 2 context of our own (SDL makes the window's context and swaps
// its buffers; the GL ES canvas draws).
#pragma once

#include <SDL.h>

#include <memory>

#include "backends/sdl/gles_canvas.h"
#include "backends/sdl/gles_functions.h"
#include "backends/sdl/window_renderer.h"

namespace vq::detail {

class GlesRenderer : public WindowRenderer {
public:
    // What the log and the desktop platform call this renderer.
    static constexpr const char* kName = "gles2-canvas";
    // The GL ES 2 context attributes; set before the window is made (with SDL_WINDOW_OPENGL).
    static void requestContext();
    // A renderer on `window` (not owned), presenting with vsync if asked and offered. Null
    // (logged) if no GL ES 2 context can be made there or the canvas cannot start on it.
    static std::unique_ptr<GlesRenderer> create(SDL_Window* window, bool vsync);
    ~GlesRenderer() override;

    GlesCanvas& canvas() override { return *canvas_; }
    bool readPixels(Image& out) override;
    void deviceReset() override;
    bool vsync() const { return vsync_; }
    // Makes the renderer's context the current one (where more than one context draws).
    void makeCurrent() { SDL_GL_MakeCurrent(window_, context_); }

private:
    GlesRenderer(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
    Size beginFrame() override;
    void clip(const Rect* area) override;
    void present() override;

    SDL_Window* window_;
    SDL_GLContext context_;
    GlesFunctions gl_;
    std::unique_ptr<GlesCanvas> canvas_;
    Size target_;
    bool vsync_ = false;
};

}  // namespace vq::detail
