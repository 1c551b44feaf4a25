// The SDL renderer backend: a Canvas over an SDL_Renderer, and the Renderer that draws the
// director's frame with it. Works for a window's renderer (the desktop platform makes one and
// hands it over, keeping ownership) and for the software renderer on a surface (offscreen, no
// display needed).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/sdl_textures.h"
#include "render/pixel_mapping.h"
#include "vq/render.h"

namespace vq {
class View;
}

namespace vq::detail {

// Sprites, labels, streaks and particles become vertices in one buffer; each run of pictures
// drawn with the same texture goes to SDL as one SDL_RenderGeometry call, in drawing order. The
// run is handed over when the texture changes, at a fill, and at flush() (the end of a frame).
//
// SDL's software renderer samples triangles at the nearest texel, which makes turned pictures
// ragged; there (`smoothTurns`) a turned or mirrored picture is drawn on its own with
// SDL_RenderCopyEx, which turns a smoothed copy, and only upright ones join the runs.
class SdlCanvas : public Canvas {
public:
    // Room from the start for a busy screen of the game, so that its frames never grow it.
    static constexpr int kInitialVertices = 4096;
    SdlCanvas(SDL_Renderer* renderer, bool smoothTurns)
        : renderer_(renderer), textures_(renderer), smoothTurns_(smoothTurns),
          vertices_(kInitialVertices), indices_(kInitialVertices * 3 / 2) {}

    // `target`: the target's size in pixels; nothing is handed to SDL far outside it.
    void setMapping(const PixelMapping& m, Size target);
    const PixelMapping& mapping() const { return mapping_; }
    SdlTextures& textures() { return textures_; }

    void drawTexture(const Texture& texture, const Rect& uv, Size size, const Affine& world,
                     Color4B color) override;
    void drawTriangles(const Texture* texture, const Vertex* vertices, int count) override;
    void fillRect(const Rect& rect, Color4B color) override;
    // Hands the pending run to SDL. Needed before reading the target's pixels or presenting.
    void flush();
    // After a frame is shown: flushes, and lets go of textures not drawn for a while.
    void endFrame();

    // Counts of SDL draw calls since the last reset (benchmarks, tests of batching).
    int drawCalls() const { return drawCalls_; }
    void resetDrawCalls() { drawCalls_ = 0; }

private:
    SDL_Texture* sdlTexture(const Texture& texture);
    // One turned picture through SDL_RenderCopyEx (`quad`: the same as geometry, for shears).
    void copyTurned(SDL_Texture* t, const Texture& texture, const Rect& uv, Size size, const Affine& world,
                    Color4B color, const SDL_Vertex quad[4]);
    // A quad in pixels, corners in order around it, into the run.
    void addQuad(SDL_Texture* t, const SDL_Vertex quad[4]);
    // The six indices of the four vertices just written at `base`; counts them.
    void writeQuadIndices(int base);
    // Room for `vertices` more in the run of `texture`; returns the index of the first.
    int beginRun(SDL_Texture* texture, int vertices, int indices) {
        if (texture == runTexture_ && vertexCount_ + vertices <= vertexRoom_ && indexCount_ + indices <= indexRoom_)
            return vertexCount_;
        return startRun(texture, vertices, indices);
    }
    // A new run (the texture changed) or more room.
    int startRun(SDL_Texture* texture, int vertices, int indices);
    // A convex polygon in pixels, cut to the bound and fanned into the run.
    void addClipped(SDL_Texture* texture, const SDL_Vertex* polygon, int count);
    bool insideBound(float x, float y) const {
        return x >= boundMinX_ && x <= boundMaxX_ && y >= boundMinY_ && y <= boundMaxY_;
    }

    SDL_Renderer* renderer_;
    SdlTextures textures_;
    bool smoothTurns_;
    PixelMapping mapping_;
    Affine toPixels_;  // design units to the target's pixels
    float boundMinX_ = -4096, boundMinY_ = -4096, boundMaxX_ = 4096, boundMaxY_ = 4096;
    // The run being gathered; grown to the largest frame's, then kept.
    SDL_Texture* runTexture_ = nullptr;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    int vertexCount_ = 0, indexCount_ = 0;
    int vertexRoom_ = kInitialVertices, indexRoom_ = kInitialVertices * 3 / 2;  // the buffers' sizes
    // The last texture looked up, so that a run of one picture costs one lookup.
    const Texture* lastTexture_ = nullptr;
    std::uint64_t lastGeneration_ = 0;
    SDL_Texture* lastSdl_ = nullptr;
    int drawCalls_ = 0;
};

// Draws the director's frame on `renderer` (not owned). With a view, the design area is placed by
// the view's show-all viewport (scaled to the renderer's output if that differs from the view's
// frame, as on high-density screens); without, the target is the design size at 1:1.
class SdlRenderer : public Renderer {
public:
    SdlRenderer(SDL_Renderer* renderer, const View* view);
    ~SdlRenderer() override;

    void drawFrame() override;
    // Always offscreen at the design size (never the window's pixels), so shots are comparable.
    bool saveScreenshot(const std::string& path) override;

    SdlCanvas& canvas() { return canvas_; }

    // Runs after the frame is drawn and before it is shown, with the canvas still mapped to the
    // design area: the desktop platform draws its overlay and reads the window's pixels there.
    using BeforePresent = std::function<void(SdlCanvas&)>;
    void setBeforePresent(BeforePresent fn) { beforePresent_ = std::move(fn); }

private:
    void updateMapping();
    SDL_Renderer* renderer_;
    const View* view_;
    SdlCanvas canvas_;
    std::unique_ptr<Renderer> offscreen_;  // made on the first screenshot
    BeforePresent beforePresent_;
};

// Draws the scene into `canvas` the way every target shows a frame: black, the running scene, the
// fade overlay. `design` is the design area.
void drawDirectorFrame(SdlCanvas& canvas, Size design);

// The software renderer on an RGBA surface of `design` size. Null (logged) if SDL cannot make it.
std::unique_ptr<Renderer> createSoftwareRenderer(Size design);

}  // namespace vq::detail
