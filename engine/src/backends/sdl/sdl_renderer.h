// The SDL renderer backend: a Canvas over an SDL_Renderer, and the renderer that draws frames
// with it. Works for a window's renderer (the desktop platform makes one and hands it over,
// keeping ownership), SDL's software renderer included. The offscreen picture is not drawn here
// (backends/soft/).
#pragma once

#include <SDL.h>

#include <memory>

#include "backends/sdl/batch_canvas.h"
#include "backends/sdl/sdl_textures.h"
#include "backends/sdl/window_renderer.h"

namespace vq::detail {

// Each run goes to SDL as one SDL_RenderGeometry call; a fill is SDL's own, after the runs
// gathered before it.
//
// SDL's software renderer samples triangles at the nearest texel, which makes turned pictures
// ragged; there (`smoothTurns`) a turned or mirrored picture is drawn on its own with
// SDL_RenderCopyEx, which turns a smoothed copy, and only upright ones join the runs.
class SdlCanvas : public BatchCanvas {
public:
    // `use`: PixelUse::Free for a window's renderer (see gpu_textures.h).
    SdlCanvas(SDL_Renderer* renderer, bool smoothTurns, PixelUse use = PixelUse::Keep)
        : BatchCanvas(smoothTurns), renderer_(renderer), textures_(renderer, use) {}

    SdlTextures& textures() { return textures_; }
    // After a frame is shown: flushes, and lets go of textures not drawn for a while.
    void endFrame();
    // The renderer's device was reset: every texture copy is made again.
    void deviceLost();

private:
    TextureId textureId(Texture& texture) override;
    void drawRuns(const Run* runs, int count, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                  int indexCount) override;
    void fillPixels(const SDL_FRect& rect, Color4B color) override;
    void copyTurned(TextureId t, Texture& texture, const Rect& uv, Size size, const Affine& world,
                    Color4B color, const SDL_Vertex* quad) override;

    SDL_Renderer* renderer_;
    SdlTextures textures_;
};

// Draws frames on `renderer` (not owned): a window's, whose copies stand in for the pictures'
// pixels, unless `use` says otherwise (the offscreen renderer keeps them where they are).
class SdlRenderer : public WindowRenderer {
public:
    explicit SdlRenderer(SDL_Renderer* renderer, PixelUse use = PixelUse::Free);
    ~SdlRenderer() override;

    SdlCanvas& canvas() override { return canvas_; }
    bool readPixels(Image& out) override;
    void deviceReset() override;

private:
    Size beginFrame() override;
    void clip(const Rect* area) override;
    void present() override;

    SDL_Renderer* renderer_;
    SdlCanvas canvas_;
};

}  // namespace vq::detail
