/*
 * Turns the batch canvas's runs of indexed triangles into pixels in memory. clear() comes before
 * any drawing, since it makes the buffer that target_ points into and the size setClip() clamps
 * to. drawRuns() converts each triangle to fixed point and rasterises it, while fills join the
 * batch as untextured quads.
 */
#include "backends/soft/soft_canvas.h"

#include <algorithm>

#include "backends/soft/fixed_vertex.h"
#include "backends/soft/pixel_snap.h"

namespace vq::detail::soft {

namespace {

const TextureCopy* copyOf(BatchCanvas::TextureId t) { return reinterpret_cast<const TextureCopy*>(t); }

}  // namespace

void SoftCanvas::clear(int width, int height) {
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), rgba(0, 0, 0, 255));
    // Rebuilt each time because assign() may move the buffer; the clip opens to the whole target
    // again.
    target_ = PixelTarget{width, height, pixels_.data(), 0, 0, width, height};
}

void SoftCanvas::setClip(int x0, int y0, int x1, int y1) {
    // Runs gathered so far belong to the old clip, so they are drawn before it changes.
    flush();
    target_.clipX0 = std::clamp(x0, 0, target_.width);
    target_.clipY0 = std::clamp(y0, 0, target_.height);
    // Clamped from clipX0 up, so the clip is never inverted: on a target 100 wide, 120 to 150
    // becomes the empty 100 to 100.
    target_.clipX1 = std::clamp(x1, target_.clipX0, target_.width);
    target_.clipY1 = std::clamp(y1, target_.clipY0, target_.height);
}

void SoftCanvas::endFrame() {
    // Gathered runs hold the addresses of texture copies as their ids, so they are drawn before
    // textures_ ends its frame.
    flush();
    textures_.endFrame();
    forgetLastTexture();
}

BatchCanvas::TextureId SoftCanvas::textureId(Texture& texture) {
    return reinterpret_cast<TextureId>(textures_.get(texture));
}

void SoftCanvas::drawRuns(const Run* runs, int count, const SDL_Vertex* vertices, int vertexCount,
                          const int* indices, int) {
    for (int k = 0; k < count; ++k) {
        const Texels* texels = runs[k].texture ? &copyOf(runs[k].texture)->view : nullptr;
        const int* idx = indices + runs[k].firstIndex;
        for (int i = 0; i + 2 < runs[k].indexCount; i += 3) {
            const int a = idx[i], b = idx[i + 1], c = idx[i + 2];
            if (std::min({a, b, c}) < 0 || std::max({a, b, c}) >= vertexCount) continue;
            FixedVertex p = toFixedVertex(vertices[a], texels), q = toFixedVertex(vertices[b], texels),
                        r = toFixedVertex(vertices[c], texels);
            // Works on this triangle's own converted vertices, so the shared ones in the batch
            // stay unchanged.
            if (texels) snapToPixels(p, q, r);
            drawTriangle(target_, texels, p, q, r);
        }
    }
    countDrawCalls(count);
}

void SoftCanvas::fillPixels(const SDL_FRect& r, Color4B color) {
    const SDL_Color c{color.r, color.g, color.b, color.a};
    const float x1 = r.x + r.w, y1 = r.y + r.h;
    const SDL_Vertex quad[4] = {{{r.x, r.y}, c, {0, 0}}, {{x1, r.y}, c, {0, 0}}, {{x1, y1}, c, {0, 0}}, {{r.x, y1}, c, {0, 0}}};
    addQuad(0, quad);  // plain colour, in its place among the runs
}

}  // namespace vq::detail::soft
