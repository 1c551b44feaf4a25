/*
 * Runs a window's frames on a GL ES 2 context. Creation makes the context, loads the function
 * table and starts the canvas, in that order because each step uses the one before. A frame begins
 * by measuring and clearing the drawable; clip() and readPixels() then use the size measured there
 * to convert between GL's bottom-up rows and the engine's top-down ones, so both depend on a frame
 * having begun.
 */
#include "backends/sdl/gles_renderer.h"

#include <algorithm>
#include <cmath>

#include "vq/log.h"
#include "vq/texture.h"

namespace vq::detail {

void GlesRenderer::requestContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

std::unique_ptr<GlesRenderer> GlesRenderer::create(SDL_Window* window, bool vsync) {
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        log("render: no GL ES 2 context for the window (%s)", SDL_GetError());
        return nullptr;
    }
    // The renderer owns the context from here, so the early returns below delete it through the
    // destructor, even with no canvas made yet.
    std::unique_ptr<GlesRenderer> r(new GlesRenderer(window, context));
    if (!r->gl_.load()) return nullptr;
    r->canvas_ = std::make_unique<GlesCanvas>(r->gl_);
    if (!r->canvas_->init()) return nullptr;
    if (vsync && SDL_GL_SetSwapInterval(1) == 0) {
        r->vsync_ = true;
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    return r;
}

GlesRenderer::~GlesRenderer() {
    // GL deletes objects by name in whichever context is current, so this one must be current
    // before the canvas goes.
    makeCurrent();
    canvas_.reset();  // its GL objects belong to the context
    SDL_GL_DeleteContext(context_);
}

Size GlesRenderer::beginFrame() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    target_ = Size(static_cast<float>(w), static_cast<float>(h));
    canvas_->beginFrame(target_);
    // The scissor test also limits glClear: a clip left on would keep old pixels outside it.
    gl_.glDisable(GL_SCISSOR_TEST);
    gl_.glClearColor(0, 0, 0, 1);
    gl_.glClear(GL_COLOR_BUFFER_BIT);
    return target_;
}

void GlesRenderer::clip(const Rect* area) {
    // Quads gathered so far belong to the old clip and must be drawn before it changes.
    canvas_->flush();
    if (!area) {
        gl_.glDisable(GL_SCISSOR_TEST);
        return;
    }
    // GL counts rows from the bottom.
    const long x = std::lround(area->origin.x), y = std::lround(area->origin.y);
    const long w = std::lround(area->size.width), h = std::lround(area->size.height);
    // In a target 800 high, an area at y 100 with height 50 gets bottom 800 - 150 = 650.
    const long bottom = std::lround(target_.height) - (y + h);
    gl_.glEnable(GL_SCISSOR_TEST);
    // GL rejects a negative size and would keep the previous box; zero lets nothing through.
    gl_.glScissor(static_cast<GLint>(x), static_cast<GLint>(bottom), static_cast<GLsizei>(std::max(w, 0L)),
                  static_cast<GLsizei>(std::max(h, 0L)));
}

void GlesRenderer::present() {
    SDL_GL_SwapWindow(window_);
    canvas_->endFrame();
}

void GlesRenderer::deviceReset() {
    // SDL made the window's new context and left it current (a reset that kept the context
    // finds the old objects still there).
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    // In a different context the old object names mean nothing, or name new objects, so they may
    // be deleted only if the context was kept.
    const bool kept = !current || current == context_;
    if (current) context_ = current;
    makeCurrent();
    if (!gl_.load() || !canvas_->remake(kept)) {
        log("render: the GL context was made again; the canvas cannot start on it and draws nothing");
        return;
    }
    // The swap interval has to be set again for a new context.
    SDL_GL_SetSwapInterval(vsync_ ? 1 : 0);
    log("render: the GL context was made again; the canvas made its GL objects again");
}

bool GlesRenderer::readPixels(Image& out) {
    canvas_->flush();
    const int w = static_cast<int>(target_.width), h = static_cast<int>(target_.height);
    if (w <= 0 || h <= 0) {
        log("render: no pixels to read (the window is %dx%d)", w, h);
        return false;
    }
    out.width = w;
    out.height = h;
    // Rows of four-byte pixels meet GL's default pack alignment of 4, so no padding is written.
    out.pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
    gl_.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    if (const GLenum e = gl_.glGetError(); e != GL_NO_ERROR) {
        log("render: cannot read the pixels (GL error 0x%x)", static_cast<unsigned>(e));
        return false;
    }
    // GL's first row is the bottom one.
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    // With h = 5, rows 0 and 4 then 1 and 3 are swapped, and row 2 stays.
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(out.pixels.begin() + static_cast<std::ptrdiff_t>(top * row),
                         out.pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                         out.pixels.begin() + static_cast<std::ptrdiff_t>(bottom * row));
    return true;
}

}  // namespace vq::detail

