// MT19937's output sequence is fixed by the C++ standard; the std::uniform_*_distribution classes
// are not, so the reductions below are written out.
#include "vq/random.h"

#include "vq/session_log.h"

#include <cmath>
#include <random>
#include <utility>

namespace vq {

namespace {
std::mt19937& generator() {
    static std::mt19937 engine(1u);
    return engine;
}

std::uint32_t draw32() { return static_cast<std::uint32_t>(generator()()); }
}  // namespace

void randomSeed(std::uint32_t seed) {
    sessionLog().restart(seed);  // a new seed starts a new session
    generator().seed(seed);
}

int randomInt(int min, int max) {
    if (min > max) std::swap(min, max);
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - static_cast<std::int64_t>(min)) + 1;
    if (span == (std::uint64_t{1} << 32)) {
        return static_cast<int>(static_cast<std::int64_t>(min) + draw32());
    }
    // Reject the top partial block of 2^32 so that every value of the range is equally likely.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    std::uint64_t x;
    do {
        x = draw32();
    } while (x >= limit);
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(x % span));
}

float randomFloat(float min, float max) {
    if (min > max) std::swap(min, max);
    if (min == max) return min;
    // 24 bits: every value k / 2^24 is exact in a float.
    const double unit = static_cast<double>(draw32() >> 8) * (1.0 / 16777216.0);
    const double lo = min, hi = max;
    const float result = static_cast<float>(lo + unit * (hi - lo));
    // Rounding to float can land on max (or, for a huge range, past it).
    if (result >= max) return std::nextafter(max, min);
    if (result < min) return min;
    return result;
}

}  // namespace vq
