// The engine's random numbers: one MT19937 generator, seeded with 1 until randomSeed() is called.
// The reductions to a range are our own, so a seed gives the same numbers with every standard
// library. Main thread only.
#pragma once

#include <cstdint>

namespace vq {

// Restarts the generator from `seed`.
void randomSeed(std::uint32_t seed);

// A uniform integer in [min, max], both ends included. Arguments in either order; min == max
// returns it. Draws one 32-bit number, more only in the rare case a draw is rejected to keep the
// result unbiased.
int randomInt(int min, int max);

// A uniform float in [min, max): min may come out, max never does (a range narrower than one float
// step gives min). Arguments in either order; min == max returns it. Draws one 32-bit number.
float randomFloat(float min, float max);

}  // namespace vq
