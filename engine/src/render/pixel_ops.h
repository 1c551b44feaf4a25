// The arithmetic of one pixel, in integers only, so that every CPU makes the same bytes: texels
// and target pixels are RGBA bytes in memory order, read as one little-endian 32-bit word (red
// in the low byte, alpha in the high one), and two channels are worked on at once in the halves
// of a word (0x00FF00FF picks red and blue, the same mask after a shift by 8 green and alpha).
#pragma once

#include <cstdint>

namespace vq::detail {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "texels are read as little-endian words");

using Rgba = std::uint32_t;

constexpr Rgba kLowChannels = 0x00FF00FFu;

constexpr Rgba rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}
constexpr std::uint32_t alphaOf(Rgba c) { return c >> 24; }

// n / 255 rounded to the nearest, exactly, for 0 <= n <= 65025 (a product of two bytes), in
// each 16-bit half of a word at once when `n` holds two such values.
constexpr std::uint32_t divide255(std::uint32_t n) {
    n += 0x00800080u;
    return ((n + ((n >> 8) & kLowChannels)) >> 8) & kLowChannels;
}

// p + (q - p) * f / 256 in each channel, rounded to the nearest; f is 0..256.
constexpr Rgba mix(Rgba p, Rgba q, std::uint32_t f) {
    const std::uint32_t g = 256 - f;
    const std::uint32_t low = (((p & kLowChannels) * g + (q & kLowChannels) * f + 0x00800080u) >> 8) & kLowChannels;
    const std::uint32_t high = (((p >> 8) & kLowChannels) * g + ((q >> 8) & kLowChannels) * f + 0x00800080u) &
                               (kLowChannels << 8);
    return low | high;
}

// Each channel of `texel` times the same channel of `colour`, over 255, rounded.
constexpr Rgba modulate(Rgba texel, Rgba colour) {
    const std::uint32_t r = (texel & 0xFF) * (colour & 0xFF);
    const std::uint32_t g = (texel >> 8 & 0xFF) * (colour >> 8 & 0xFF);
    const std::uint32_t b = (texel >> 16 & 0xFF) * (colour >> 16 & 0xFF);
    const std::uint32_t a = (texel >> 24) * (colour >> 24);
    return divide255(r | b << 16) | divide255(g | a << 16) << 8;
}

// `src` over `dst` with straight alpha: colour src × a + dst × (1 − a), alpha a + dst's × (1 − a)
// (GL's SRC_ALPHA, ONE_MINUS_SRC_ALPHA for colour and ONE, ONE_MINUS_SRC_ALPHA for alpha, which
// the window's canvas uses), each rounded to the nearest level.
constexpr Rgba blend(Rgba src, Rgba dst) {
    const std::uint32_t a = alphaOf(src), keep = 255 - a;
    if (a == 255) return src;  // what the sums below give, without them
    if (a == 0) return dst;
    const std::uint32_t low = divide255((src & kLowChannels) * a + (dst & kLowChannels) * keep);
    const std::uint32_t green = divide255(((src >> 8) & 0xFF) * a + ((dst >> 8) & 0xFF) * keep);
    const std::uint32_t alpha = a + divide255(alphaOf(dst) * keep);
    return low | green << 8 | alpha << 24;
}

}  // namespace vq::detail
