#include "backends/sdl/sdl_renderer.h"

#include <algorithm>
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

bool isSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

Size designSizeNow() {
    if (const View* view = Director::instance().view()) {
        Size d = view->designResolution();
        if (d.width >= 1 && d.height >= 1) return d;
    }
    return {480, 800};
}

}  // namespace

// --- SdlCanvas ---

void SdlCanvas::setMapping(const PixelMapping& m, Size target) {
    flush();
    mapping_ = m;
    // x' = offsetX + x * scale, y' = offsetY + (designHeight - y) * scale.
    toPixels_ = Affine{m.scale, 0, 0, -m.scale, m.offsetX, m.offsetY + m.designHeight * m.scale};
    // Far enough out that nothing cut there could show, near enough that SDL's rasterisers and
    // their fixed-point arithmetic never see a huge number, whatever a node's scale.
    const float margin = std::fmax(std::fmax(target.width, target.height), 64.0f);
    boundMinX_ = -margin;
    boundMinY_ = -margin;
    boundMaxX_ = target.width + margin;
    boundMaxY_ = target.height + margin;
}

SDL_Texture* SdlCanvas::sdlTexture(const Texture& texture) {
    if (&texture == lastTexture_ && texture.generation() == lastGeneration_) return lastSdl_;
    lastSdl_ = textures_.get(texture);
    lastTexture_ = &texture;
    lastGeneration_ = texture.generation();
    return lastSdl_;
}

int SdlCanvas::startRun(SDL_Texture* texture, int vertices, int indices) {
    if (texture != runTexture_) {
        flush();
        runTexture_ = texture;
    }
    const std::size_t needV = static_cast<std::size_t>(vertexCount_ + vertices);
    const std::size_t needI = static_cast<std::size_t>(indexCount_ + indices);
    if (vertices_.size() < needV) vertices_.resize(std::max(needV, vertices_.size() * 2));
    if (indices_.size() < needI) indices_.resize(std::max(needI, indices_.size() * 2));
    vertexRoom_ = static_cast<int>(vertices_.size());
    indexRoom_ = static_cast<int>(indices_.size());
    return vertexCount_;
}

void SdlCanvas::flush() {
    if (indexCount_ > 0) {
        SDL_RenderGeometry(renderer_, runTexture_, vertices_.data(), vertexCount_, indices_.data(), indexCount_);
        ++drawCalls_;
    }
    vertexCount_ = indexCount_ = 0;
}

void SdlCanvas::endFrame() {
    flush();
    textures_.endFrame();
    lastTexture_ = nullptr;  // the copy it named may be gone
}

namespace {

SDL_Vertex lerp(const SDL_Vertex& p, const SDL_Vertex& q, float t) {
    auto mix = [t](float a, float b) { return a + (b - a) * t; };
    auto mixByte = [t](Uint8 a, Uint8 b) {
        return static_cast<Uint8>(std::lround(static_cast<float>(a) + (static_cast<float>(b) - a) * t));
    };
    return SDL_Vertex{{mix(p.position.x, q.position.x), mix(p.position.y, q.position.y)},
                      {mixByte(p.color.r, q.color.r), mixByte(p.color.g, q.color.g), mixByte(p.color.b, q.color.b),
                       mixByte(p.color.a, q.color.a)},
                      {mix(p.tex_coord.x, q.tex_coord.x), mix(p.tex_coord.y, q.tex_coord.y)}};
}

// Keeps the part of the convex polygon `in` (n vertices) where side(v) >= 0; at most n + 1 out.
template <class Side>
int clipPolygon(const SDL_Vertex* in, int n, SDL_Vertex* out, Side side) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const SDL_Vertex& p = in[i];
        const SDL_Vertex& q = in[(i + 1) % n];
        const float sp = side(p), sq = side(q);
        if (sp >= 0) out[m++] = p;
        if ((sp >= 0) != (sq >= 0)) out[m++] = lerp(p, q, sp / (sp - sq));
    }
    return m;
}

bool finite(const SDL_Vertex& v) { return std::isfinite(v.position.x) && std::isfinite(v.position.y); }

}  // namespace

void SdlCanvas::addClipped(SDL_Texture* texture, const SDL_Vertex* polygon, int count) {
    // Four cuts add at most four vertices to a quad's four.
    constexpr int kMax = 4 + 4;
    SDL_Vertex a[kMax], b[kMax];
    if (count < 3 || count > 4) return;
    for (int i = 0; i < count; ++i) {
        if (!finite(polygon[i])) return;
        a[i] = polygon[i];
    }
    int n = count;
    n = clipPolygon(a, n, b, [this](const SDL_Vertex& v) { return v.position.x - boundMinX_; });
    n = clipPolygon(b, n, a, [this](const SDL_Vertex& v) { return boundMaxX_ - v.position.x; });
    n = clipPolygon(a, n, b, [this](const SDL_Vertex& v) { return v.position.y - boundMinY_; });
    n = clipPolygon(b, n, a, [this](const SDL_Vertex& v) { return boundMaxY_ - v.position.y; });
    if (n < 3) return;
    const int base = beginRun(texture, n, (n - 2) * 3);
    for (int i = 0; i < n; ++i) vertices_[static_cast<std::size_t>(base + i)] = a[i];
    for (int i = 1; i + 1 < n; ++i) {
        int* idx = &indices_[static_cast<std::size_t>(indexCount_)];
        idx[0] = base;
        idx[1] = base + i;
        idx[2] = base + i + 1;
        indexCount_ += 3;
    }
    vertexCount_ += n;
}

void SdlCanvas::drawTexture(const Texture& texture, const Rect& uv, Size size, const Affine& world,
                            Color4B color) {
    if (color.a == 0 || size.width == 0 || size.height == 0) return;
    SDL_Texture* t = sdlTexture(texture);
    if (!t) return;
    const Affine m = toPixels_ * world;
    // The content's top-left corner (0, height) in pixels, and its two edges from there. The uv
    // rectangle's origin lands on that corner; a negative extent runs the other way (a mirror).
    const float x0 = m.c * size.height + m.tx, y0 = m.d * size.height + m.ty;
    const float acrossX = m.a * size.width, acrossY = m.b * size.width;
    const float downX = -m.c * size.height, downY = -m.d * size.height;
    const float x1 = x0 + acrossX, y1 = y0 + acrossY;
    const float x2 = x1 + downX, y2 = y1 + downY;
    const float x3 = x0 + downX, y3 = y0 + downY;
    const float u0 = uv.origin.x, u1 = uv.origin.x + uv.size.width;
    const float v0 = uv.origin.y, v1 = uv.origin.y + uv.size.height;
    const SDL_Color c{color.r, color.g, color.b, color.a};
    const bool inside = insideBound(x0, y0) && insideBound(x1, y1) && insideBound(x2, y2) && insideBound(x3, y3);
    const bool upright = acrossY == 0 && downX == 0 && acrossX > 0 && downY > 0 && u1 > u0 && v1 > v0;
    if (!inside || (smoothTurns_ && !upright)) {
        const SDL_Vertex quad[4] = {
            {{x0, y0}, c, {u0, v0}}, {{x1, y1}, c, {u1, v0}}, {{x2, y2}, c, {u1, v1}}, {{x3, y3}, c, {u0, v1}}};
        if (!inside) return addClipped(t, quad, 4);
        return copyTurned(t, texture, uv, size, world, color, quad);
    }
    // The common case, written straight into the run.
    const int base = beginRun(t, 4, 6);
    SDL_Vertex* out = vertices_.data() + base;
    out[0] = SDL_Vertex{{x0, y0}, c, {u0, v0}};
    out[1] = SDL_Vertex{{x1, y1}, c, {u1, v0}};
    out[2] = SDL_Vertex{{x2, y2}, c, {u1, v1}};
    out[3] = SDL_Vertex{{x3, y3}, c, {u0, v1}};
    writeQuadIndices(base);
}

void SdlCanvas::copyTurned(SDL_Texture* t, const Texture& texture, const Rect& uvIn, Size size,
                           const Affine& worldIn, Color4B color, const SDL_Vertex quad[4]) {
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
    // rotation, scale, mirroring); sheared quads stay geometry.
    if (std::fabs(ex.dot(ey)) > 1e-3f * lx * ly) return addQuad(t, quad);
    flush();
    const float angle = std::atan2(ex.y, ex.x);
    const Vec2 down{-std::sin(angle), std::cos(angle)};  // the picture's y axis, unmirrored
    const bool flipV = ey.dot(down) < 0;
    const Vec2 centre = tl + (ex + ey) * 0.5f;
    const SDL_FRect dst{centre.x - lx / 2, centre.y - ly / 2, lx, ly};
    const int tw = texture.width(), th = texture.height();
    SDL_Rect src{static_cast<int>(std::lround(uv.origin.x * tw)), static_cast<int>(std::lround(uv.origin.y * th)),
                 static_cast<int>(std::lround(uv.size.width * tw)), static_cast<int>(std::lround(uv.size.height * th))};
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
    ++drawCalls_;
}

void SdlCanvas::addQuad(SDL_Texture* t, const SDL_Vertex quad[4]) {
    const int base = beginRun(t, 4, 6);
    std::copy(quad, quad + 4, vertices_.data() + base);
    writeQuadIndices(base);
}

void SdlCanvas::writeQuadIndices(int base) {
    int* idx = indices_.data() + indexCount_;
    idx[0] = base;
    idx[1] = base + 1;
    idx[2] = base + 2;
    idx[3] = base;
    idx[4] = base + 2;
    idx[5] = base + 3;
    vertexCount_ += 4;
    indexCount_ += 6;
}

void SdlCanvas::drawTriangles(const Texture* texture, const Vertex* vertices, int count) {
    count -= count % 3;
    if (count <= 0) return;
    SDL_Texture* t = nullptr;
    if (texture) {
        t = sdlTexture(*texture);
        if (!t) return;
    }
    for (int i = 0; i < count; i += 3) {
        SDL_Vertex tri[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            const Vertex& v = vertices[i + k];
            const Vec2 p = toPixels_.apply(v.position);
            tri[k] = SDL_Vertex{{p.x, p.y}, toSdl(v.color), {v.uv.x, v.uv.y}};
            inside = inside && insideBound(p.x, p.y);
        }
        if (!inside) {
            addClipped(t, tri, 3);
            continue;
        }
        const int base = beginRun(t, 3, 3);
        int* idx = &indices_[static_cast<std::size_t>(indexCount_)];
        for (int k = 0; k < 3; ++k) {
            vertices_[static_cast<std::size_t>(base + k)] = tri[k];
            idx[k] = base + k;
        }
        vertexCount_ += 3;
        indexCount_ += 3;
    }
}

void SdlCanvas::fillRect(const Rect& rect, Color4B color) {
    if (color.a == 0) return;
    flush();
    const Vec2 tl = mapping_.toPixels({rect.minX(), rect.maxY()});
    const Vec2 br = mapping_.toPixels({rect.maxX(), rect.minY()});
    const float x0 = std::fmax(tl.x, boundMinX_), y0 = std::fmax(tl.y, boundMinY_);
    const float x1 = std::fmin(br.x, boundMaxX_), y1 = std::fmin(br.y, boundMaxY_);
    if (!(x1 > x0 && y1 > y0)) return;  // empty, outside, or not a number
    const SDL_FRect r{x0, y0, x1 - x0, y1 - y0};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_RenderFillRectF(renderer_, &r);
    ++drawCalls_;
}

// --- Frames ---

void drawDirectorFrame(SdlCanvas& canvas, Size design) {
    Director& director = Director::instance();
    if (Scene* scene = director.runningScene()) drawTree(canvas, scene);
    canvas.flush();
    const float overlay = director.transitionOverlayAlpha();
    if (overlay > 0) {
        const float a = std::fmin(overlay, 1.0f) * 255.0f + 0.5f;
        const Color3B c = director.transitionColor();
        canvas.fillRect(Rect(0, 0, design.width, design.height),
                        Color4B{c.r, c.g, c.b, static_cast<std::uint8_t>(a)});
    }
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, const View* view)
    : renderer_(renderer), view_(view), canvas_(renderer, isSoftware(renderer)) {}

SdlRenderer::~SdlRenderer() = default;

void SdlRenderer::updateMapping() {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const Size target(static_cast<float>(outW), static_cast<float>(outH));
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (view_) {
        const PixelMapping m = mappingForView(*view_, Size(static_cast<float>(outW), static_cast<float>(outH)));
        const Rect area = m.designArea(view_->designResolution());
        const SDL_Rect clip{static_cast<int>(std::lround(area.origin.x)), static_cast<int>(std::lround(area.origin.y)),
                            static_cast<int>(std::lround(area.size.width)),
                            static_cast<int>(std::lround(area.size.height))};
        canvas_.setMapping(m, target);
        // Bars around the design area show the screen's own backdrop (render/border_fill.h); they
        // are handed to SDL before the clip to the design area is set.
        if (area.size.width < static_cast<float>(outW) - 0.5f || area.size.height < static_cast<float>(outH) - 0.5f) {
            drawDirectorBorder(canvas_, view_->designResolution());
            canvas_.flush();
        }
        SDL_RenderSetClipRect(renderer_, &clip);
    } else {
        canvas_.setMapping(mappingOneToOne(static_cast<float>(outH)), target);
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
    canvas_.flush();
    SDL_RenderPresent(renderer_);
    canvas_.endFrame();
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
