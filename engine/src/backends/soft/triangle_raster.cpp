#include "backends/soft/triangle_raster.h"

#include <algorithm>
#include <utility>

namespace vq::detail::soft {

namespace {

__extension__ typedef __int128 Wide;

constexpr std::int64_t kPixel = 1 << kSubpixelBits;
constexpr std::int64_t kHalfPixel = kPixel / 2;
// Interpolated values carry this many bits below their attribute's own fixed point, so that a
// span stepped across the widest target drifts by far less than one unit of the attribute.
constexpr int kStepBits = 16;
constexpr int kValueBits = kSubtexelBits + kStepBits;  // colours, too, come in with 16 bits below
constexpr std::int64_t kStepLimit = std::int64_t{1} << 62;

template <class T>
T floorDiv(T n, T d) {  // d > 0
    const T q = n / d;
    return q - (n % d != 0 && n < 0 ? 1 : 0);
}

// The edge from p to q: at(P) = (q - p) × (P - p), positive on the triangle's side once the
// triangle is turned so that its area is positive. `bias` is 0 on a top or left edge, whose
// centres are inside, and 1 on the others, whose centres are not.
struct Edge {
    std::int64_t dx, dy, px, py, bias;
    Edge(const FixedVertex& p, const FixedVertex& q)
        : dx(q.x - p.x), dy(q.y - p.y), px(p.x), py(p.y), bias(dy < 0 || (dy == 0 && dx > 0) ? 0 : 1) {}
    std::int64_t at(std::int64_t x, std::int64_t y) const { return dx * (y - py) - dy * (x - px); }
    // Narrows [first, last] to the pixels of the row at centre height `y` whose centres pass.
    void narrow(std::int64_t y, std::int64_t& first, std::int64_t& last) const {
        // at(centre of pixel i) - bias = c - k i
        const std::int64_t c = dx * (y - py) - dy * (kHalfPixel - px) - bias, k = dy * kPixel;
        if (k > 0) {
            last = std::min(last, floorDiv(c, k));
        } else if (k < 0) {
            first = std::max(first, -floorDiv(c, -k));
        } else if (c < 0) {
            last = first - 1;
        }
    }
};

// One attribute's plane over the triangle: its exact value at a point from the three edge
// functions there, and its step from one pixel to the next along a row.
struct Plane {
    std::int64_t a0, a1, a2;  // at the vertices opposite the edges bc, ca, ab
    std::int64_t step;
    Plane(std::int64_t v0, std::int64_t v1, std::int64_t v2, const Edge& bc, const Edge& ca, const Edge& ab,
          std::int64_t det)
        : a0(v0), a1(v1), a2(v2) {
        const Wide n = -(Wide{bc.dy} * v0 + Wide{ca.dy} * v1 + Wide{ab.dy} * v2) * kPixel * (Wide{1} << kStepBits);
        // A step this large belongs to a sliver no wider than one pixel, which never steps.
        step = static_cast<std::int64_t>(std::clamp<Wide>(floorDiv<Wide>(n, det), -kStepLimit, kStepLimit));
    }
    std::int64_t at(std::int64_t w0, std::int64_t w1, std::int64_t w2, std::int64_t det) const {
        const Wide n = (Wide{w0} * a0 + Wide{w1} * a1 + Wide{w2} * a2) * (Wide{1} << kStepBits);
        return static_cast<std::int64_t>(floorDiv<Wide>(n, det));
    }
};

std::int64_t texelOf(std::int64_t value, int size) {
    return std::clamp<std::int64_t>(value, 0, size - 1);
}

// The texture between the four texel centres nearest (u, v) (kValueBits below the texel),
// clamped at its edges.
Rgba sample(const Texels& t, std::int64_t u, std::int64_t v) {
    const std::int64_t s = (u >> (kValueBits - 8)) - 128, r = (v >> (kValueBits - 8)) - 128;
    const std::int64_t i = s >> 8, j = r >> 8;
    const std::uint32_t fx = static_cast<std::uint32_t>(s & 255), fy = static_cast<std::uint32_t>(r & 255);
    const std::int64_t x0 = texelOf(i, t.width), x1 = texelOf(i + 1, t.width);
    const Rgba* row0 = t.texels + texelOf(j, t.height) * t.width;
    const Rgba* row1 = t.texels + texelOf(j + 1, t.height) * t.width;
    return mix(mix(row0[x0], row0[x1], fx), mix(row1[x0], row1[x1], fx), fy);
}

std::uint32_t levelOf(std::int64_t value) {
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>((value + (std::int64_t{1} << (kValueBits - 1))) >> kValueBits, 0, 255));
}

std::int64_t channel(Rgba c, int shift) { return std::int64_t{(c >> shift) & 0xFF} << kSubtexelBits; }

struct Triangle {
    Edge bc, ca, ab;
    std::int64_t det;
    Triangle(const FixedVertex& a, const FixedVertex& b, const FixedVertex& c, std::int64_t area)
        : bc(b, c), ca(c, a), ab(a, b), det(area) {}
};

// A span whose texture lies on it one texel a pixel, on texel centres, within the texture (a
// picture at its own size, snapped: pixel_snap.h), reads its texels straight: what sample()
// gives there, without the mixing. False if the span is not one.
bool copySpan(Rgba* out, std::int64_t count, const Texels& t, const Plane* planes, const std::int64_t* values,
              Rgba colour) {
    constexpr std::int64_t kTexel = std::int64_t{1} << kValueBits;
    const std::int64_t step = planes[0].step;
    if ((step != kTexel && step != -kTexel) || planes[1].step != 0) return false;
    const std::int64_t s = (values[0] >> (kValueBits - 8)) - 128, r = (values[1] >> (kValueBits - 8)) - 128;
    if ((s & 255) != 0 || (r & 255) != 0) return false;
    const std::int64_t first = s >> 8, last = first + (step > 0 ? count - 1 : 1 - count), row = r >> 8;
    if (std::min(first, last) < 0 || std::max(first, last) >= t.width || row < 0 || row >= t.height) return false;
    const Rgba* in = t.texels + row * t.width + first;
    const std::int64_t direction = step > 0 ? 1 : -1;
    const bool tinted = colour != rgba(255, 255, 255, 255);
    for (std::int64_t n = 0; n < count; ++n, in += direction) out[n] = blend(tinted ? modulate(*in, colour) : *in, out[n]);
    return true;
}

// The pixels of one row's span, first to last, with what varies across the triangle stepped along.
template <bool textured, bool shaded>
void drawSpan(Rgba* out, std::int64_t count, const Texels* texture, const Plane* planes, std::int64_t* values,
              Rgba colour) {
    if constexpr (textured && !shaded)
        if (copySpan(out, count, *texture, planes, values, colour)) return;
    const bool tinted = shaded || colour != rgba(255, 255, 255, 255);
    for (std::int64_t n = 0; n < count; ++n) {
        if constexpr (shaded)
            colour = rgba(levelOf(values[2]), levelOf(values[3]), levelOf(values[4]), levelOf(values[5]));
        Rgba src = colour;
        if constexpr (textured) {
            src = sample(*texture, values[0], values[1]);
            if (tinted) src = modulate(src, colour);
        }
        out[n] = blend(src, out[n]);
        if constexpr (textured) {
            values[0] += planes[0].step;
            values[1] += planes[1].step;
        }
        if constexpr (shaded)
            for (int k = 2; k < 6; ++k) values[k] += planes[k].step;
    }
}

template <bool textured, bool shaded>
void fill(const PixelTarget& target, const Texels* texture, const Triangle& t, const Plane* planes, Rgba colour,
          std::int64_t top, std::int64_t bottom) {
    for (std::int64_t row = top; row <= bottom; ++row) {
        const std::int64_t y = row * kPixel + kHalfPixel;
        std::int64_t first = target.clipX0, last = target.clipX1 - 1;
        t.bc.narrow(y, first, last);
        t.ca.narrow(y, first, last);
        t.ab.narrow(y, first, last);
        if (first > last) continue;
        const std::int64_t x = first * kPixel + kHalfPixel;
        const std::int64_t w0 = t.bc.at(x, y), w1 = t.ca.at(x, y), w2 = t.ab.at(x, y);
        std::int64_t values[6] = {};
        for (int k = textured ? 0 : 2; k < (shaded ? 6 : 2); ++k) values[k] = planes[k].at(w0, w1, w2, t.det);
        drawSpan<textured, shaded>(target.pixels + row * target.width + first, last - first + 1, texture, planes,
                                   values, colour);
    }
}

bool withinRange(const FixedVertex& v) {
    constexpr std::int32_t limit = kMaxCoordinate << kSubpixelBits;
    return v.x >= -limit && v.x <= limit && v.y >= -limit && v.y <= limit;
}

}  // namespace

void drawTriangle(const PixelTarget& target, const Texels* texture, const FixedVertex& a, const FixedVertex& b,
                  const FixedVertex& c) {
    if (!withinRange(a) || !withinRange(b) || !withinRange(c)) return;
    if (texture && (texture->width <= 0 || texture->height <= 0 || !texture->texels)) return;
    const std::int64_t area = Edge(a, b).at(c.x, c.y);
    if (area == 0) return;
    // Turned so that the area is positive: the inside is where all three edges are.
    const FixedVertex& p = a;
    const FixedVertex& q = area > 0 ? b : c;
    const FixedVertex& r = area > 0 ? c : b;
    const Triangle t(p, q, r, area > 0 ? area : -area);

    const std::int64_t minY = std::min({p.y, q.y, r.y}), maxY = std::max({p.y, q.y, r.y});
    const std::int64_t top = std::max<std::int64_t>(-floorDiv(kHalfPixel - minY, kPixel), target.clipY0);
    const std::int64_t bottom = std::min<std::int64_t>(floorDiv(maxY - kHalfPixel, kPixel), target.clipY1 - 1);
    if (top > bottom || target.clipX0 >= target.clipX1) return;

    const bool shaded = !(p.colour == q.colour && q.colour == r.colour);
    auto planeOf = [&](auto get) { return Plane(get(p), get(q), get(r), t.bc, t.ca, t.ab, t.det); };
    const Plane planes[6] = {
        planeOf([](const FixedVertex& v) { return std::int64_t{v.u}; }),
        planeOf([](const FixedVertex& v) { return std::int64_t{v.v}; }),
        planeOf([](const FixedVertex& v) { return channel(v.colour, 0); }),
        planeOf([](const FixedVertex& v) { return channel(v.colour, 8); }),
        planeOf([](const FixedVertex& v) { return channel(v.colour, 16); }),
        planeOf([](const FixedVertex& v) { return channel(v.colour, 24); }),
    };
    // A texture of one texel (a picture of one colour) gives that texel everywhere: its tinted
    // colour, drawn as plain colour.
    if (texture && texture->width == 1 && texture->height == 1 && !shaded)
        return fill<false, false>(target, nullptr, t, planes, modulate(texture->texels[0], p.colour), top, bottom);
    if (texture) {
        if (shaded)
            fill<true, true>(target, texture, t, planes, p.colour, top, bottom);
        else
            fill<true, false>(target, texture, t, planes, p.colour, top, bottom);
    } else {
        if (shaded)
            fill<false, true>(target, nullptr, t, planes, p.colour, top, bottom);
        else
            fill<false, false>(target, nullptr, t, planes, p.colour, top, bottom);
    }
}

}  // namespace vq::detail::soft
