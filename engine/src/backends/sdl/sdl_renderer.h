// The SDL renderer backend: a Canvas over an SDL_Renderer, and the Renderer that draws the
// director's frame with it. Works for a window's renderer (the desktop platform makes one and
// hands it over, keeping ownership) and for the software renderer on a surface (offscreen, no
// display needed).
#pragma once

#include <SDL.h>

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

class SdlCanvas : public Canvas {
public:
    explicit SdlCanvas(SDL_Renderer* renderer) : renderer_(renderer), textures_(renderer) {}

    void setMapping(const PixelMapping& m) { mapping_ = m; }
    const PixelMapping& mapping() const { return mapping_; }
    SdlTextures& textures() { return textures_; }

    void drawTexture(const Texture& texture, const Rect& uv, Size size, const Affine& world,
                     Color4B color) override;
    void drawTriangles(const Texture* texture, const Vertex* vertices, int count) override;
    void fillRect(const Rect& rect, Color4B color) override;

    // Counts of SDL draw calls since the last reset (benchmarks, tests of batching).
    int drawCalls() const { return drawCalls_; }
    void resetDrawCalls() { drawCalls_ = 0; }

private:
    void drawQuadGeometry(SDL_Texture* t, const Vec2 corners[4], const Rect& uv, Color4B color);
    SDL_Renderer* renderer_;
    SdlTextures textures_;
    PixelMapping mapping_;
    std::vector<SDL_Vertex> scratch_;  // grows to the largest batch, then stays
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
