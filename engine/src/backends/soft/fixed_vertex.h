// The one place where floating point meets the software rasteriser: a batch canvas's vertex (in
// target pixels, uv 0..1) becomes a FixedVertex. Each number is one IEEE single product and a
// rounding to the nearest, the same on every CPU (the build forbids fused multiply-adds).
#pragma once

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "backends/soft/triangle_raster.h"

namespace vq::detail::soft {

// value × 2^bits rounded to the nearest (halves up), held to ±limit; not a number gives +limit.
inline std::int32_t toFixed(float value, int bits, std::int32_t limit) {
    const float scaled = value * static_cast<float>(1 << bits);
    const float bound = static_cast<float>(limit);
    if (!(scaled < bound)) return limit;
    if (!(scaled > -bound)) return -limit;
    return static_cast<std::int32_t>(std::floor(scaled + 0.5f));
}

// `texels`: the size uv is counted in (null: no texture, uv unused).
inline FixedVertex toFixedVertex(const SDL_Vertex& v, const Texels* texels) {
    // A position past the rasteriser's range stays past it (nothing is drawn); uv stay in range.
    constexpr std::int32_t positionLimit = (kMaxCoordinate << kSubpixelBits) + 1;
    constexpr std::int32_t uvLimit = kMaxTexelCoordinate << kSubtexelBits;
    FixedVertex f{};
    f.x = toFixed(v.position.x, kSubpixelBits, positionLimit);
    f.y = toFixed(v.position.y, kSubpixelBits, positionLimit);
    if (texels) {
        f.u = toFixed(v.tex_coord.x * static_cast<float>(texels->width), kSubtexelBits, uvLimit);
        f.v = toFixed(v.tex_coord.y * static_cast<float>(texels->height), kSubtexelBits, uvLimit);
    }
    static_assert(sizeof(SDL_Color) == sizeof(Rgba));
    std::memcpy(&f.colour, &v.color, sizeof f.colour);  // r, g, b, a bytes: the words of pixel_ops.h
    return f;
}

}  // namespace vq::detail::soft
