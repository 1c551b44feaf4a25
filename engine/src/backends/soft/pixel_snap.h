// A picture drawn at its own size and upright (mirrored or not) lands on whole pixels, as a blit
// would: sharp, where sampling between texels half a pixel off would blur it. Such a triangle's
// corners go to the nearest pixel corner (halves up and left) and their texture coordinates to the nearest texel
// corner, each vertex on its own, so the two triangles of a quad, which share two vertices, move
// alike and still meet without a gap.
#pragma once

#include <cstdint>

#include "backends/soft/triangle_raster.h"

namespace vq::detail::soft {

namespace snap {

constexpr std::int64_t kTexelsPerPixel = std::int64_t{1} << (kSubtexelBits - kSubpixelBits);
// How far a texture coordinate may be from a texel a pixel for the mapping to count as 1:1
// (1/256 of a texel, well above the rounding of the incoming floats).
constexpr std::int64_t kSlack = kTexelsPerPixel;

inline bool oneToOne(std::int64_t dPosition, std::int64_t dTexel, int sign) {
    const std::int64_t off = dTexel - sign * dPosition * kTexelsPerPixel;
    return off >= -kSlack && off <= kSlack;
}

// The nearest multiple of 2^bits, halves down (up and left on the target, as a blit truncates).
inline std::int32_t nearest(std::int32_t value, int bits) {
    const std::int64_t unit = std::int64_t{1} << bits;
    return static_cast<std::int32_t>(((std::int64_t{value} + unit / 2 - 1) >> bits) * unit);
}

}  // namespace snap

// Whether the triangle's texture lies on it at one texel a pixel, upright; if so, snaps it.
inline bool snapToPixels(FixedVertex& a, FixedVertex& b, FixedVertex& c) {
    using snap::oneToOne;
    const std::int64_t ux = b.u - a.u, uy = c.u - a.u, vx = b.v - a.v, vy = c.v - a.v;
    const std::int64_t bx = b.x - a.x, cx = c.x - a.x, by = b.y - a.y, cy = c.y - a.y;
    bool found = false;
    for (int su : {1, -1})
        for (int sv : {1, -1})
            found = found || (oneToOne(bx, ux, su) && oneToOne(cx, uy, su) && oneToOne(by, vx, sv) &&
                              oneToOne(cy, vy, sv));
    if (!found) return false;
    for (FixedVertex* v : {&a, &b, &c}) {
        v->x = snap::nearest(v->x, kSubpixelBits);
        v->y = snap::nearest(v->y, kSubpixelBits);
        v->u = snap::nearest(v->u, kSubtexelBits);
        v->v = snap::nearest(v->v, kSubtexelBits);
    }
    return true;
}

}  // namespace vq::detail::soft
