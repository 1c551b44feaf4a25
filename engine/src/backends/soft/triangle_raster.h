// Draws one triangle into RGBA pixels, in integers only: the same bytes on every CPU.
//
// - Positions are in 1/256 pixel, pixel (i, j) is covered when its centre (i + 1/2, j + 1/2) lies
//   inside the triangle, and a centre exactly on an edge belongs to the triangle only if the edge
//   is a top edge (level, with the inside below it) or a left edge (the top-left rule): two
//   triangles that share an edge cover each pixel along it once, with no gap.
// - Texture coordinates and colours are interpolated linearly across the triangle, evaluated
//   exactly at the first pixel of each row's span and stepped in fixed point along it.
// - The texture is sampled bilinearly between the four nearest texel centres, clamped at the
//   texture's edges, in 1/256 texel; the texel is multiplied by the colour and blended over the
//   target with straight alpha (pixel_ops.h).
#pragma once

#include <cstdint>

#include "render/pixel_ops.h"

namespace vq::detail::soft {

constexpr int kSubpixelBits = 8;   // positions: 1/256 pixel
constexpr int kSubtexelBits = 16;  // texture coordinates: 1/65536 texel

struct FixedVertex {
    std::int32_t x, y;  // target pixels << kSubpixelBits, the origin at the top-left corner
    std::int32_t u, v;  // texels << kSubtexelBits, the origin at the texture's top-left corner
    Rgba colour;
};

// A texture's texels: `width` × `height`, rows packed.
struct Texels {
    int width = 0, height = 0;
    const Rgba* texels = nullptr;
};

// The pixels drawn into: `width` × `height`, rows packed; only the pixels with clipX0 <= x <
// clipX1 and clipY0 <= y < clipY1 are touched.
struct PixelTarget {
    int width = 0, height = 0;
    Rgba* pixels = nullptr;
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
};

// Positions must lie within ±kMaxCoordinate pixels (farther, nothing is drawn), texture
// coordinates within ±kMaxTexelCoordinate texels. `texture` null: the colour alone.
constexpr std::int32_t kMaxCoordinate = 1 << 15;
constexpr std::int32_t kMaxTexelCoordinate = 1 << 14;
void drawTriangle(const PixelTarget& target, const Texels* texture, const FixedVertex& a, const FixedVertex& b,
                  const FixedVertex& c);

}  // namespace vq::detail::soft
