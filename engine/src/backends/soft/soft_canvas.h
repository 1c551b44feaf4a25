// The batch canvas drawn by our own rasteriser (triangle_raster.h) into pixels in memory: the
// offscreen picture, the same bytes on every CPU. Each run's indexed triangles are drawn in
// order with the run's texture; a fill is a quad of plain colour in the same runs.
#pragma once

#include <vector>

#include "backends/sdl/batch_canvas.h"
#include "backends/soft/soft_textures.h"

namespace vq::detail::soft {

class SoftCanvas : public BatchCanvas {
public:
    SoftCanvas() : BatchCanvas(false) {}

    // Black, opaque, `width` × `height` pixels, no clip.
    void clear(int width, int height);
    // Drawing is limited to the pixels inside [x0, x1) × [y0, y1), cut to the target.
    void setClip(int x0, int y0, int x1, int y1);
    int width() const { return target_.width; }
    int height() const { return target_.height; }
    // RGBA rows, packed, top row first.
    const std::uint8_t* pixels() const { return reinterpret_cast<const std::uint8_t*>(pixels_.data()); }
    std::uint8_t* pixels() { return reinterpret_cast<std::uint8_t*>(pixels_.data()); }
    // After a frame: flushes, and lets go of copies not drawn for a while.
    void endFrame();

private:
    TextureId textureId(Texture& texture) override;
    void drawRuns(const Run* runs, int count, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                  int indexCount) override;
    void fillPixels(const SDL_FRect& rect, Color4B color) override;

    std::vector<Rgba> pixels_;
    PixelTarget target_;
    SoftTextures textures_;
};

}  // namespace vq::detail::soft
