// The arithmetic of one pixel against the plain formulas it stands for, over every input: the
// words work on two channels at once, so a carry between them or an off-by-one rounding shows.
#include "render/pixel_ops.h"

#include <gtest/gtest.h>

namespace vq::test {
namespace {

using namespace vq::detail;

// Adds half the divisor before flooring, in whole numbers: with d = 255, 127 gives 509 / 510 = 0
// and 128 gives 511 / 510 = 1. An exact half, possible only for even d, goes up.
std::uint32_t rounded(std::uint32_t n, std::uint32_t d) { return (2 * n + d) / (2 * d); }

TEST(PixelOpsTest, DividingBy255RoundsToTheNearestInBothHalves) {
    for (std::uint32_t n = 0; n <= 255 * 255; ++n) {
        ASSERT_EQ(divide255(n), rounded(n, 255)) << n;
        // Both halves stay within 65025, so each fits its 16 bits; they run in opposite
        // directions, pairing small values with large ones.
        ASSERT_EQ(divide255(n << 16 | (65025 - n)), rounded(n, 255) << 16 | rounded(65025 - n, 255)) << n;
    }
}

TEST(PixelOpsTest, MixBlendAndModulateMatchTheirFormulasInEveryChannel) {
    for (std::uint32_t p = 0; p < 256; ++p)
        for (std::uint32_t q = 0; q < 256; ++q) {
            // Both pixels carry the same alpha, so mixing must leave it at 255 - q for any weight.
            const Rgba pw = rgba(p, q, 255 - p, 255 - q), qw = rgba(q, 255 - p, p, 255 - q);
            // Weights are out of 256: 0 keeps pw, 256 gives qw.
            for (std::uint32_t f : {0u, 1u, 77u, 128u, 255u, 256u}) {
                const Rgba m = mix(pw, qw, f);
                ASSERT_EQ(m & 0xFF, rounded(p * (256 - f) + q * f, 256) ) << p << " " << q << " " << f;
                ASSERT_EQ(m >> 16 & 0xFF, rounded((255 - p) * (256 - f) + p * f, 256)) << p << " " << q << " " << f;
                ASSERT_EQ(m >> 24, 255 - q) << p << " " << q << " " << f;
            }
            const Rgba t = modulate(rgba(p, q, p, q), rgba(q, p, 255, 0));
            ASSERT_EQ(t, rgba(rounded(p * q, 255), rounded(q * p, 255), p, 0));
            for (std::uint32_t a : {1u, 2u, 64u, 127u, 128u, 200u, 254u}) {
                const Rgba b = blend(rgba(p, q, 0, a), rgba(q, p, 255, 255 - a));
                // The sum is rounded once, not each product.
                ASSERT_EQ(b & 0xFF, rounded(p * a + q * (255 - a), 255)) << p << " " << q << " " << a;
                ASSERT_EQ(b >> 8 & 0xFF, rounded(q * a + p * (255 - a), 255)) << p << " " << q << " " << a;
                ASSERT_EQ(b >> 16 & 0xFF, rounded(255 * (255 - a), 255)) << p << " " << q << " " << a;
                // For a = 128: 128 + rounded(127 * 127, 255) = 128 + 63 = 191.
                ASSERT_EQ(b >> 24, a + rounded((255 - a) * (255 - a), 255)) << p << " " << q << " " << a;
            }
        }
}

}  // namespace
}  // namespace vq::test
