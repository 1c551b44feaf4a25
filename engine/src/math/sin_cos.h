// Sine and cosine of an angle in degrees, quickly and with the same bits on every CPU.
//
// A turning node asks for both every frame, and the frame's walk waits on them: what counts is the
// chain from the angle to the two results. So the angle is reduced in degrees, where whole
// quarter turns are exact: q = the nearest integer to degrees / 90, y = degrees - 90 q (exact in
// double), and both short series are summed in double on y in radians, |y| <= pi / 4; the
// quadrant q picks and signs them without a branch. Only +, -, * are used and the build forbids
// fusing them, so x86_64 and an ARM64 phone get the same results (the C library's sinf and cosf
// need not: on x86_64 it picks a build with fused multiply-adds where the CPU has them).
//
// - Right angles come out exact (y = 0): 0, 1, -1, with 0 for the zero (never -0).
// - The results are the same for an angle and the angle plus whole turns (y and q mod 4 are).
// - The results are the correctly rounded sine and cosine of the angle but in 760 of the 2.3
//   billion float angles within two turns each way (checked against long double), and within an
//   ulp in those. They depend only on y and q mod 4, and those angles have every pair of them.
// - Angles from 2^26 degrees on (far beyond any turning node) are first brought below a turn by
//   fmod; NaN and infinities give NaN.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vq::detail {

// The rounding below needs doubles rounded as doubles at every step (no wider registers).
static_assert(FLT_EVAL_METHOD == 0, "sinCosDegrees needs each double operation rounded to double");

inline void sinCosDegrees(float degrees, float& s, float& c) {
    double a = degrees;
    if (!(std::fabs(a) < 67108864.0)) {
        if (!std::isfinite(degrees)) {
            s = c = std::numeric_limits<float>::quiet_NaN();
            return;
        }
        a = std::fmod(a, 360.0);  // exact
    }
    // The nearest integer to a / 90: adding and taking away 1.5 * 2^52 leaves no fraction bits.
    // The product's error cannot move a / 90 across a half (a is a float, so it is either an odd
    // multiple of 45, where both neighbours give the same results, or far from one).
    constexpr double kRound = 6755399441055744.0;
    const double q = (a * (1.0 / 90) + kRound) - kRound;
    const double x = (a - 90 * q) * (3.14159265358979323846 / 180);
    const double x2 = x * x, x4 = x2 * x2;
    // Taylor series to the 11th and 12th power, summed as pairs so that the chain is short: below
    // 1e-11 of the result for |x| <= pi / 4.
    const double sinX = x + x * x2 * ((-1.0 / 6 + x2 * (1.0 / 120)) +
                                      x4 * ((-1.0 / 5040 + x2 * (1.0 / 362880)) + x4 * (-1.0 / 39916800)));
    const double cosX = (1 + x2 * (-1.0 / 2)) +
                        x4 * ((1.0 / 24 + x2 * (-1.0 / 720)) +
                              x4 * ((1.0 / 40320 + x2 * (-1.0 / 3628800)) + x4 * (1.0 / 479001600)));
    // sin and cos of x + quadrant * 90 degrees.
    const auto quadrant = static_cast<std::uint32_t>(static_cast<std::int64_t>(q)) & 3u;
    const double sinPart = (quadrant & 1u) ? cosX : sinX, cosPart = (quadrant & 1u) ? sinX : cosX;
    // + 0.0 turns a -0 into 0 (x = -0, or the sign flip of an exact 0).
    s = static_cast<float>(((quadrant & 2u) ? -sinPart : sinPart) + 0.0);
    c = static_cast<float>(((quadrant + 1u) & 2u ? -cosPart : cosPart) + 0.0);
}

}  // namespace vq::detail
