/*
 * Draws the window's frames through an SDL_Renderer that is handed in and not destroyed here. The
 * canvas sends gathered quads as geometry and can draw a rotated or mirrored picture as a texture
 * copy instead. Gathered quads reach SDL only at a flush, so whatever draws directly, changes the
 * clip or reads the target flushes first to keep the painting order. A frame runs from beginFrame,
 * through drawing and clipping, to present, and pixels are read before the present.
 */
#include "backends/sdl/sdl_renderer.h"

#include <algorithm>
#include <cmath>

#include "vq/log.h"
#include "vq/texture.h"

namespace vq::detail {

namespace {

SDL_Texture* sdlTextureOf(BatchCanvas::TextureId t) { return reinterpret_cast<SDL_Texture*>(t); }

}  // namespace

// --- SdlCanvas ---

BatchCanvas::TextureId SdlCanvas::textureId(Texture& texture) {
    // The id is the SDL_Texture pointer itself, so it means something only as long as that texture
    // exists.
    return reinterpret_cast<TextureId>(textures_.get(texture));
}

void SdlCanvas::drawRuns(const Run* runs, int count, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                         int) {
    // Runs share one vertex array and differ in their slice of the indices: a run with firstIndex
    // 6 and indexCount 12 reads indices 6 to 17, which count from the start of the whole array.
    for (int i = 0; i < count; ++i)
        SDL_RenderGeometry(renderer_, sdlTextureOf(runs[i].texture), vertices, vertexCount,
                           indices + runs[i].firstIndex, runs[i].indexCount);
    countDrawCalls(count);
}

void SdlCanvas::deviceLost() {
    textures_.deviceLost(true);
    forgetLastTexture();
}

void SdlCanvas::endFrame() {
    flush();
    textures_.endFrame();
    forgetLastTexture();
}

// Flushes first, so that quads gathered earlier end up beneath the rectangle.
void SdlCanvas::fillPixels(const SDL_FRect& rect, Color4B color) {
    flush();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_RenderFillRectF(renderer_, &rect);
    countDrawCalls(1);
}

// Turns three transformed corners into what SDL's copy takes: an upright rectangle, an angle about
// its centre and a flip. A sheared picture goes back to the batch as `quad`.
void SdlCanvas::copyTurned(TextureId id, Texture& texture, const Rect& uvIn, Size size, const Affine& worldIn,
                           Color4B color, const SDL_Vertex* quad) {
    SDL_Texture* t = sdlTextureOf(id);
    // A negative uv extent mirrors: fold it into the transform, keep the uv positive.
    Rect uv = uvIn;
    Affine world = worldIn;
    if (uv.size.width < 0) {
        // Maps x to width - x: at width 40, 0 and 40 change places. A uv origin of 0.75 with
        // extent -0.5 becomes 0.25 with extent 0.5, the same texels.
        world = world * Affine{-1, 0, 0, 1, size.width, 0};
        uv.origin.x += uv.size.width;
        uv.size.width = -uv.size.width;
    }
    if (uv.size.height < 0) {
        world = world * Affine{1, 0, 0, -1, 0, size.height};
        uv.origin.y += uv.size.height;
        uv.size.height = -uv.size.height;
    }
    // The picture's top-left, top-right and bottom-left corners in target pixels.
    const Vec2 tl = mapping().toPixels(world.apply({0, size.height}));
    const Vec2 tr = mapping().toPixels(world.apply({size.width, size.height}));
    const Vec2 bl = mapping().toPixels(world.apply({0, 0}));
    const Vec2 ex = tr - tl, ey = bl - tl;
    const float lx = ex.length(), ly = ey.length();
    // A collapsed edge shows nothing and has no usable direction for the angle.
    if (lx < 1e-4f || ly < 1e-4f) return;
    // SDL_RenderCopyExF covers every transform whose axes stay perpendicular (translation,
    // rotation, scale, mirroring); sheared quads stay geometry.
    if (std::fabs(ex.dot(ey)) > 1e-3f * lx * ly) return addQuad(id, quad);
    flush();
    const float angle = std::atan2(ex.y, ex.x);
    const Vec2 down{-std::sin(angle), std::cos(angle)};  // the picture's y axis, unmirrored
    // One flip covers mirroring in either axis. Mirrored left to right, ex is (-10, 0) and ey (0,
    // 5): the angle is 180 degrees, down is (0, -1), the dot product -5, and a half turn plus a
    // vertical flip gives that mirror.
    const bool flipV = ey.dot(down) < 0;
    const Vec2 centre = tl + (ex + ey) * 0.5f;
    // The rectangle before turning; SDL turns it about its centre, as no other pivot is passed.
    const SDL_FRect dst{centre.x - lx / 2, centre.y - ly / 2, lx, ly};
    // Only the software renderer turns copies, and its copies are whole (sdl_textures.h).
    const int tw = texture.width(), th = texture.height();
    SDL_Rect src{static_cast<int>(std::lround(uv.origin.x * tw)), static_cast<int>(std::lround(uv.origin.y * th)),
                 static_cast<int>(std::lround(uv.size.width * tw)), static_cast<int>(std::lround(uv.size.height * th))};
    // A part narrower or lower than half a texel rounds to zero and is not drawn.
    if (src.w <= 0 || src.h <= 0) return;
    const bool whole = src.x == 0 && src.y == 0 && src.w == tw && src.h == th;
    SDL_SetTextureColorMod(t, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(t, color.a);
    const double degrees = static_cast<double>(radiansToDegrees(angle));
    if (!flipV && std::fabs(degrees) < 1e-4) {
        SDL_RenderCopyF(renderer_, t, whole ? nullptr : &src, &dst);
    } else {
        SDL_RenderCopyExF(renderer_, t, whole ? nullptr : &src, &dst, degrees, nullptr,
                          flipV ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    }
    // Geometry carries its colour in the vertices: the texture's own goes back to white.
    SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_SetTextureAlphaMod(t, 255);
    countDrawCalls(1);
}

// --- SdlRenderer ---

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, PixelUse use)
    : renderer_(renderer), canvas_(renderer, isSoftwareRenderer(renderer), use) {}

SdlRenderer::~SdlRenderer() = default;

// Lifts any clip left from the previous frame and returns the size in output pixels, which can
// exceed the window's size on a high-DPI screen.
Size SdlRenderer::beginFrame() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    return Size(static_cast<float>(w), static_cast<float>(h));
}

void SdlRenderer::clip(const Rect* area) {
    // What is gathered so far belongs under the old clip.
    canvas_.flush();
    if (!area) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const SDL_Rect r{static_cast<int>(std::lround(area->origin.x)), static_cast<int>(std::lround(area->origin.y)),
                     static_cast<int>(std::lround(area->size.width)), static_cast<int>(std::lround(area->size.height))};
    SDL_RenderSetClipRect(renderer_, &r);
}

void SdlRenderer::present() {
    SDL_RenderPresent(renderer_);
    canvas_.endFrame();
}

void SdlRenderer::deviceReset() {
    // SDL remade its own state; the textures it held lost their contents.
    canvas_.deviceLost();
    log("render: the renderer's device was reset; the pictures are uploaded again");
}

// If the size query fails, `out` is untouched; if the read fails, it is already resized and
// zeroed. Rows are packed without padding: 800 pixels take 3200 bytes.
bool SdlRenderer::readPixels(Image& out) {
    canvas_.flush();
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
        log("render: no output size to read (%s)", SDL_GetError());
        return false;
    }
    out.width = w;
    out.height = h;
    out.pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(), w * 4) != 0) {
        log("render: cannot read the pixels (%s)", SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace vq::detail
