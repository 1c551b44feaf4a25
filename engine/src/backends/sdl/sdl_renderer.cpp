#include "backends/sdl/sdl_renderer.h"

#include <cmath>

#include "render/border_fill.h"
#include "vq/director.h"
#include "vq/log.h"
#include "vq/node.h"
#include "vq/scene.h"
#include "vq/texture.h"
#include "vq/view.h"

namespace vq::detail {

namespace {

SDL_Color toSdl(Color4B c) { return SDL_Color{c.r, c.g, c.b, c.a}; }

Size designSizeNow() {
    if (const View* view = Director::instance().view()) {
        Size d = view->designResolution();
        if (d.width >= 1 && d.height >= 1) return d;
    }
    return {480, 800};
}

}  // namespace

// --- SdlCanvas ---

void SdlCanvas::drawTexture(const Texture& texture, const Rect& uvIn, Size size, const Affine& worldIn,
                            Color4B color) {
    if (color.a == 0 || size.width == 0 || size.height == 0) return;
    SDL_Texture* t = textures_.get(texture);
    if (!t) return;
    // A negative uv extent mirrors: fold it into the transform, keep the uv positive.
    Rect uv = uvIn;
    Affine world = worldIn;
    if (uv.size.width < 0) {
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
    const Vec2 tl = mapping_.toPixels(world.apply({0, size.height}));
    const Vec2 tr = mapping_.toPixels(world.apply({size.width, size.height}));
    const Vec2 bl = mapping_.toPixels(world.apply({0, 0}));
    const Vec2 ex = tr - tl, ey = bl - tl;
    const float lx = ex.length(), ly = ey.length();
    if (lx < 1e-4f || ly < 1e-4f) return;

    // SDL_RenderCopyExF covers every transform whose axes stay perpendicular (translation,
    // rotation, scale, mirroring), and samples smoothly on every renderer, the software one
    // included. Sheared quads go through geometry.
    if (std::fabs(ex.dot(ey)) > 1e-3f * lx * ly) {
        const Vec2 corners[4] = {tl, tr, tr + ey, bl};
        drawQuadGeometry(t, corners, uv, color);
        return;
    }
    const float angle = std::atan2(ex.y, ex.x);
    const Vec2 down{-std::sin(angle), std::cos(angle)};  // the picture's y axis, unmirrored
    const bool flipV = ey.dot(down) < 0;
    const Vec2 centre = tl + (ex + ey) * 0.5f;
    const SDL_FRect dst{centre.x - lx / 2, centre.y - ly / 2, lx, ly};

    int tw = 0, th = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
    SDL_Rect src{static_cast<int>(std::lround(uv.origin.x * tw)),
                 static_cast<int>(std::lround(uv.origin.y * th)),
                 static_cast<int>(std::lround(uv.size.width * tw)),
                 static_cast<int>(std::lround(uv.size.height * th))};
    const bool whole = src.x == 0 && src.y == 0 && src.w == tw && src.h == th;
    if (src.w <= 0 || src.h <= 0) return;

    SDL_SetTextureColorMod(t, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(t, color.a);
    const double degrees = static_cast<double>(radiansToDegrees(angle));
    if (!flipV && std::fabs(degrees) < 1e-4) {
        SDL_RenderCopyF(renderer_, t, whole ? nullptr : &src, &dst);
    } else {
        SDL_RenderCopyExF(renderer_, t, whole ? nullptr : &src, &dst, degrees, nullptr,
                          flipV ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    }
    ++drawCalls_;
}

void SdlCanvas::drawQuadGeometry(SDL_Texture* t, const Vec2 corners[4], const Rect& uv, Color4B color) {
    // corners: top-left, top-right, bottom-right, bottom-left in pixels.
    const SDL_FPoint tex[4] = {{uv.minX(), uv.minY()},
                               {uv.maxX(), uv.minY()},
                               {uv.maxX(), uv.maxY()},
                               {uv.minX(), uv.maxY()}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = SDL_Vertex{{corners[i].x, corners[i].y}, toSdl(color), tex[i]};
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, t, v, 4, kIndices, 6);
    ++drawCalls_;
}

void SdlCanvas::drawTriangles(const Texture* texture, const Vertex* vertices, int count) {
    count -= count % 3;
    if (count <= 0) return;
    SDL_Texture* t = nullptr;
    if (texture) {
        t = textures_.get(*texture);
        if (!t) return;
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
    }
    if (scratch_.size() < static_cast<std::size_t>(count)) scratch_.resize(count);
    for (int i = 0; i < count; ++i) {
        const Vec2 p = mapping_.toPixels(vertices[i].position);
        scratch_[i] = SDL_Vertex{{p.x, p.y}, toSdl(vertices[i].color), {vertices[i].uv.x, vertices[i].uv.y}};
    }
    SDL_RenderGeometry(renderer_, t, scratch_.data(), count, nullptr, 0);
    ++drawCalls_;
}

void SdlCanvas::fillRect(const Rect& rect, Color4B color) {
    if (color.a == 0) return;
    const Vec2 tl = mapping_.toPixels({rect.minX(), rect.maxY()});
    const SDL_FRect r{tl.x, tl.y, rect.size.width * mapping_.scale, rect.size.height * mapping_.scale};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_RenderFillRectF(renderer_, &r);
    ++drawCalls_;
}

// --- Frames ---

void drawDirectorFrame(SdlCanvas& canvas, Size design) {
    Director& director = Director::instance();
    if (Scene* scene = director.runningScene()) drawTree(canvas, scene);
    const float overlay = director.transitionOverlayAlpha();
    if (overlay > 0) {
        const float a = std::fmin(overlay, 1.0f) * 255.0f + 0.5f;
        const Color3B c = director.transitionColor();
        canvas.fillRect(Rect(0, 0, design.width, design.height),
                        Color4B{c.r, c.g, c.b, static_cast<std::uint8_t>(a)});
    }
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, const View* view)
    : renderer_(renderer), view_(view), canvas_(renderer) {}

SdlRenderer::~SdlRenderer() = default;

void SdlRenderer::updateMapping() {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (view_) {
        const PixelMapping m = mappingForView(*view_, Size(static_cast<float>(outW), static_cast<float>(outH)));
        const Rect area = m.designArea(view_->designResolution());
        const SDL_Rect clip{static_cast<int>(std::lround(area.origin.x)), static_cast<int>(std::lround(area.origin.y)),
                            static_cast<int>(std::lround(area.size.width)),
                            static_cast<int>(std::lround(area.size.height))};
        canvas_.setMapping(m);
        // Bars around the design area show the screen's own backdrop (render/border_fill.h).
        if (area.size.width < static_cast<float>(outW) - 0.5f || area.size.height < static_cast<float>(outH) - 0.5f)
            drawDirectorBorder(canvas_, view_->designResolution());
        SDL_RenderSetClipRect(renderer_, &clip);
    } else {
        canvas_.setMapping(mappingOneToOne(static_cast<float>(outH)));
    }
}

void SdlRenderer::drawFrame() {
    updateMapping();
    Size design = view_ ? view_->designResolution() : Size{};
    if (!view_) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        design = Size(static_cast<float>(w), static_cast<float>(h));
    }
    drawDirectorFrame(canvas_, design);
    if (beforePresent_) beforePresent_(canvas_);
    SDL_RenderPresent(renderer_);
    canvas_.textures().endFrame();
}

bool SdlRenderer::saveScreenshot(const std::string& path) {
    if (!offscreen_) offscreen_ = createSoftwareRenderer(designSizeNow());
    return offscreen_ && offscreen_->saveScreenshot(path);
}

// --- Offscreen ---

namespace {

class SoftwareRenderer : public Renderer {
public:
    bool init(Size design) {
        const int w = static_cast<int>(std::lround(design.width));
        const int h = static_cast<int>(std::lround(design.height));
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (!surface_) {
            log("render: cannot make a %dx%d surface (%s)", w, h, SDL_GetError());
            return false;
        }
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        if (!renderer_) {
            log("render: cannot make the software renderer (%s)", SDL_GetError());
            return false;
        }
        inner_ = std::make_unique<SdlRenderer>(renderer_, nullptr);
        return true;
    }

    ~SoftwareRenderer() override {
        inner_.reset();  // its textures belong to renderer_
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }

    void drawFrame() override { inner_->drawFrame(); }

    bool saveScreenshot(const std::string& path) override {
        inner_->drawFrame();
        SDL_LockSurface(surface_);
        // Every pixel was cleared opaque and blending keeps it so; force it anyway, as a PNG of
        // the screen must not be see-through.
        for (int y = 0; y < surface_->h; ++y) {
            std::uint8_t* row = static_cast<std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
            for (int x = 0; x < surface_->w; ++x) row[x * 4 + 3] = 255;
        }
        std::string error;
        const bool ok = writePng(path, surface_->w, surface_->h,
                                 static_cast<const std::uint8_t*>(surface_->pixels),
                                 static_cast<std::size_t>(surface_->pitch), &error);
        SDL_UnlockSurface(surface_);
        if (!ok) log("render: %s: cannot write the screenshot (%s)", path.c_str(), error.c_str());
        return ok;
    }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlRenderer> inner_;
};

}  // namespace

std::unique_ptr<Renderer> createSoftwareRenderer(Size design) {
    auto r = std::make_unique<SoftwareRenderer>();
    if (!r->init(design)) return nullptr;
    return r;
}

}  // namespace vq::detail

namespace vq {

std::unique_ptr<Renderer> createOffscreenRenderer() { return detail::createSoftwareRenderer(detail::designSizeNow()); }

}  // namespace vq
