#include "backends/sdl/batch_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "vq/texture.h"

namespace vq::detail {

namespace {

constexpr int kInitialRuns = 256;

// Writes the quads' pattern for the quads from `first` on, up to `pattern`'s end.
void writeQuadPattern(std::vector<int>& pattern, std::size_t first) {
    for (std::size_t q = first; q < pattern.size() / 6; ++q) {
        int* idx = &pattern[q * 6];
        const int base = static_cast<int>(q * 4);
        idx[0] = base;
        idx[1] = base + 1;
        idx[2] = base + 2;
        idx[3] = base;
        idx[4] = base + 2;
        idx[5] = base + 3;
    }
}

SDL_Color toSdl(Color4B c) { return SDL_Color{c.r, c.g, c.b, c.a}; }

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

BatchCanvas::BatchCanvas(bool smoothTurns)
    : smoothTurns_(smoothTurns), vertices_(kInitialVertices), quadPattern_(kInitialVertices / 4 * 6) {
    static_assert(kInitialVertices % 4 == 0, "the vertices' room is whole quads");
    writeQuadPattern(quadPattern_, 0);
    runs_.reserve(kInitialRuns);
}

void BatchCanvas::setMapping(const PixelMapping& m, Size target) {
    flush();
    mapping_ = m;
    // x' = offsetX + x * scale, y' = offsetY + (designHeight - y) * scale.
    toPixels_ = Affine{m.scale, 0, 0, -m.scale, m.offsetX, m.offsetY + m.designHeight * m.scale};
    // Far enough out that nothing cut there could show, near enough that rasterisers and their
    // fixed-point arithmetic never see a huge number, whatever a node's scale.
    const float margin = std::fmax(std::fmax(target.width, target.height), 64.0f);
    boundMinX_ = -margin;
    boundMinY_ = -margin;
    boundMaxX_ = target.width + margin;
    boundMaxY_ = target.height + margin;
}

BatchCanvas::TextureId BatchCanvas::lookUpAgain(Texture& texture) {
    lastId_ = textureId(texture);
    lastTexture_ = &texture;
    lastGeneration_ = texture.generation();
    return lastId_;
}

int BatchCanvas::startRun(TextureId texture, int vertices) {
    const std::size_t need = static_cast<std::size_t>(vertexCount_ + vertices);
    if (vertices_.size() < need) {
        const std::size_t quadsBefore = quadPattern_.size() / 6;
        vertices_.resize(std::max(need, vertices_.size() * 2));  // whole quads, as both are
        quadPattern_.resize(vertices_.size() / 4 * 6);
        writeQuadPattern(quadPattern_, quadsBefore);
        vertexRoom_ = static_cast<int>(vertices_.size());
    }
    if (runs_.empty() || texture != runTexture_) {
        if (!runs_.empty()) runs_.back().indexCount = indexOf(vertexCount_) - runs_.back().firstIndex;
        runs_.push_back(Run{texture, indexOf(vertexCount_), 0});
        runTexture_ = texture;
    }
    return vertexCount_;
}

void BatchCanvas::flush() {
    if (vertexCount_ > 0) {
        const int indexCount = indexOf(vertexCount_);
        runs_.back().indexCount = indexCount - runs_.back().firstIndex;
        drawRuns(runs_.data(), static_cast<int>(runs_.size()), vertices_.data(), vertexCount_, quadPattern_.data(),
                 indexCount);
    }
    runs_.clear();
    runTexture_ = 0;  // drawTexture's test of the run: no texture it draws with is 0
    vertexCount_ = 0;
}

void BatchCanvas::addClipped(TextureId texture, const SDL_Vertex* polygon, int count) {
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
    // The fan from the first corner, two of its triangles a quad: (a0, ai, ai+1, ai+2) draws
    // (a0, ai, ai+1) and (a0, ai+1, ai+2). An odd last triangle repeats its last corner.
    const int quads = (n - 1) / 2;
    SDL_Vertex* out = vertices_.data() + beginRun(texture, quads * 4);
    for (int q = 0, i = 1; q < quads; ++q, i += 2, out += 4) {
        out[0] = a[0];
        out[1] = a[i];
        out[2] = a[i + 1];
        out[3] = a[std::min(i + 2, n - 1)];
    }
    vertexCount_ += quads * 4;
}

namespace {

// A picture's quad in the target's pixels: the content's top-left corner (0, height), and its two
// edges from there. The uv rectangle's origin lands on that corner; a negative extent runs the
// other way (a mirror). One function for the common path and the rare one, so that both give the
// same numbers.
struct Corners {
    float x0, y0, x1, y1, x2, y2, x3, y3;
    float acrossX, acrossY, downX, downY;
    Corners(const Affine& m, Size size) {
        x0 = m.c * size.height + m.tx;
        y0 = m.d * size.height + m.ty;
        acrossX = m.a * size.width;
        acrossY = m.b * size.width;
        downX = -m.c * size.height;
        downY = -m.d * size.height;
        x1 = x0 + acrossX;
        y1 = y0 + acrossY;
        x2 = x1 + downX;
        y2 = y1 + downY;
        x3 = x0 + downX;
        y3 = y0 + downY;
    }
    // Not turned, not mirrored.
    bool upright(const Rect& uv) const {
        return acrossY == 0 && downX == 0 && acrossX > 0 && downY > 0 && uv.origin.x + uv.size.width > uv.origin.x &&
               uv.origin.y + uv.size.height > uv.origin.y;
    }
};

// Four floats compared at once (SSE on x86_64, NEON on ARM64): only tests, no arithmetic.
typedef float Floats4 __attribute__((vector_size(16)));
typedef std::int32_t Ints4 __attribute__((vector_size(16)));

// Whether every (xs[i], ys[i]) lies inside [minX, maxX] x [minY, maxY]; false for not a number.
bool allInside(Floats4 xs, Floats4 ys, float minX, float maxX, float minY, float maxY) {
    const Ints4 in = (xs >= minX) & (xs <= maxX) & (ys >= minY) & (ys <= maxY);
    std::uint64_t halves[2];
    static_assert(sizeof halves == sizeof in);
    std::memcpy(halves, &in, sizeof halves);
    return (halves[0] & halves[1]) == ~std::uint64_t{0};
}

// Whether all four corners lie inside the bound (the common path and the rare one ask alike).
bool cornersInside(const Corners& q, float minX, float maxX, float minY, float maxY) {
    return allInside(Floats4{q.x0, q.x1, q.x2, q.x3}, Floats4{q.y0, q.y1, q.y2, q.y3}, minX, maxX, minY, maxY);
}

SDL_Color sdlColor(Color4B color) {
    static_assert(sizeof(SDL_Color) == sizeof(Color4B) && offsetof(SDL_Color, a) == offsetof(Color4B, a));
    SDL_Color c;
    std::memcpy(&c, &color, sizeof c);
    return c;
}

}  // namespace

// The common case, a quad inside the bound into the current run, without a call of its own: what
// is not that (a texture not looked up yet, a run to start, a quad apart) goes to a function of
// its own, which comes back here if it is to be drawn after all.
void BatchCanvas::drawTexture(Texture& texture, const Rect& uv, Size size, const Affine& world,
                              Color4B color) {
    if (color.a == 0 || size.width == 0 || size.height == 0) return;
    if (&texture != lastTexture_ || texture.generation() != lastGeneration_)
        return drawTextureLookedUp(texture, uv, size, world, color);
    const TextureId t = lastId_;
    if (!t) return;
    const Corners q(toPixels_ * world, size);
    const bool inside = cornersInside(q, boundMinX_, boundMaxX_, boundMinY_, boundMaxY_);
    if (!inside || (smoothTurns_ && !q.upright(uv))) return drawTextureApart(texture, uv, size, world, color);
    if (!(t == runTexture_ && vertexCount_ + 4 <= vertexRoom_))
        return drawTextureInNewRun(texture, uv, size, world, color);
    const float u0 = uv.origin.x, u1 = uv.origin.x + uv.size.width;
    const float v0 = uv.origin.y, v1 = uv.origin.y + uv.size.height;
    const SDL_Color c = sdlColor(color);
    const int base = vertexCount_;
    SDL_Vertex* out = vertices_.data() + base;
    out[0] = SDL_Vertex{{q.x0, q.y0}, c, {u0, v0}};
    out[1] = SDL_Vertex{{q.x1, q.y1}, c, {u1, v0}};
    out[2] = SDL_Vertex{{q.x2, q.y2}, c, {u1, v1}};
    out[3] = SDL_Vertex{{q.x3, q.y3}, c, {u0, v1}};
    vertexCount_ += 4;
}

void BatchCanvas::drawTextureLookedUp(Texture& texture, const Rect& uv, Size size, const Affine& world,
                                      Color4B color) {
    if (lookUpAgain(texture)) drawTexture(texture, uv, size, world, color);
}

void BatchCanvas::drawTextureInNewRun(Texture& texture, const Rect& uv, Size size, const Affine& world,
                                      Color4B color) {
    startRun(lastId_, 4);
    drawTexture(texture, uv, size, world, color);
}

void BatchCanvas::drawTextureApart(Texture& texture, const Rect& uv, Size size, const Affine& world,
                                   Color4B color) {
    const Corners q(toPixels_ * world, size);
    const bool inside = cornersInside(q, boundMinX_, boundMaxX_, boundMinY_, boundMaxY_);
    const float u0 = uv.origin.x, u1 = uv.origin.x + uv.size.width;
    const float v0 = uv.origin.y, v1 = uv.origin.y + uv.size.height;
    const SDL_Color c = sdlColor(color);
    const SDL_Vertex quad[4] = {{{q.x0, q.y0}, c, {u0, v0}},
                                {{q.x1, q.y1}, c, {u1, v0}},
                                {{q.x2, q.y2}, c, {u1, v1}},
                                {{q.x3, q.y3}, c, {u0, v1}}};
    if (!inside) return addClipped(lastId_, quad, 4);
    copyTurned(lastId_, texture, uv, size, world, color, quad);
}

void BatchCanvas::addQuad(TextureId t, const SDL_Vertex quad[4]) {
    const int base = beginRun(t, 4);
    std::copy(quad, quad + 4, vertices_.data() + base);
    vertexCount_ += 4;
}

void BatchCanvas::drawTriangles(Texture* texture, const Vertex* vertices, int count) {
    count -= count % 3;
    if (count <= 0) return;
    TextureId t = 0;
    if (texture) {
        t = lookUp(*texture);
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
        // A quad whose last corner is its third again: the pattern's second triangle has no area.
        const SDL_Vertex padded[4] = {tri[0], tri[1], tri[2], tri[2]};
        addQuad(t, padded);
    }
}

void BatchCanvas::fillRect(const Rect& rect, Color4B color) {
    if (color.a == 0) return;
    const Vec2 tl = mapping_.toPixels({rect.minX(), rect.maxY()});
    const Vec2 br = mapping_.toPixels({rect.maxX(), rect.minY()});
    const float x0 = std::fmax(tl.x, boundMinX_), y0 = std::fmax(tl.y, boundMinY_);
    const float x1 = std::fmin(br.x, boundMaxX_), y1 = std::fmin(br.y, boundMaxY_);
    if (!(x1 > x0 && y1 > y0)) return;  // empty, outside, or not a number
    fillPixels(SDL_FRect{x0, y0, x1 - x0, y1 - y0}, color);
}

}  // namespace vq::detail
