#include "vq/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "emulator.h"

namespace {

std::vector<int> ints(int n, int min, int max) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(vq::randomInt(min, max));
    return out;
}

// These numbers are part of the engine's contract: the sim's output and any recorded run depend
// on them. They were checked against an independent MT19937 written outside the engine.
TEST(RandomTest, KnownSequencesForAGivenSeed) {
    vq::randomSeed(1);
    EXPECT_EQ(ints(8, 0, 5), (std::vector<int>{1, 5, 0, 2, 1, 1, 5, 5}));
    vq::randomSeed(42);
    EXPECT_EQ(ints(6, -100, 100), (std::vector<int>{71, 40, -84, 81, 83, 1}));
    vq::randomSeed(42);
    const float expected[] = {0.374540091f, 0.796542943f, 0.95071429f, 0.183434784f};
    for (float e : expected) EXPECT_FLOAT_EQ(vq::randomFloat(0, 1), e);
    // The full int range takes the 32-bit draw as it is: MT19937(1)'s first output, 1791095845.
    vq::randomSeed(1);
    EXPECT_EQ(vq::randomInt(INT_MIN, INT_MAX), 1791095845 - 2147483647 - 1);
}

// Checked in a fresh process (a thread-safe death test re-runs the binary), where nothing has
// drawn or seeded yet.
TEST(RandomTest, DefaultSeedIsOne) {
    GTEST_FLAG_SET(death_test_style, testsupport::freshProcessDeathTestStyle());
    EXPECT_EXIT(std::exit(vq::randomInt(INT_MIN, INT_MAX) == 1791095845 - 2147483647 - 1 ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

TEST(RandomTest, SameSeedSameSequenceAndReseedingRestarts) {
    vq::randomSeed(7);
    const std::vector<int> a = ints(100, 0, 1000);
    const float fa = vq::randomFloat(-5, 5);
    vq::randomSeed(8);
    const std::vector<int> b = ints(100, 0, 1000);
    vq::randomSeed(7);
    EXPECT_EQ(ints(100, 0, 1000), a);
    EXPECT_EQ(vq::randomFloat(-5, 5), fa);
    EXPECT_NE(a, b);
}

TEST(RandomTest, IntegerBoundsAreInclusiveAndEveryValueComesUp) {
    vq::randomSeed(3);
    struct Case { int min, max; };
    for (Case c : {Case{0, 5}, Case{-3, 3}, Case{0, 1}, Case{INT_MAX - 2, INT_MAX}, Case{INT_MIN, INT_MIN + 2}}) {
        const int span = static_cast<int>(static_cast<long long>(c.max) - c.min + 1);
        std::vector<int> counts(span, 0);
        const int draws = 6000 * span;
        for (int i = 0; i < draws; ++i) {
            const int v = vq::randomInt(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LE(v, c.max);
            ++counts[static_cast<int>(static_cast<long long>(v) - c.min)];
        }
        // Loose: catches a value that never comes up or a skewed reduction, not noise.
        for (int k = 0; k < span; ++k) EXPECT_NEAR(counts[k], 6000, 600) << c.min << ".." << c.max << " value " << k;
    }
}

TEST(RandomTest, FloatRangeIncludesMinAndExcludesMax) {
    vq::randomSeed(5);
    float lowest = 2, highest = -1;
    for (int i = 0; i < 200000; ++i) {
        const float v = vq::randomFloat(0, 1);
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);
    // A range one float step wide rounds up to max for about half the draws: all must be min.
    const float min = 1.0f, max = std::nextafter(1.0f, 2.0f);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(vq::randomFloat(min, max), min);
    for (int i = 0; i < 1000; ++i) {
        const float v = vq::randomFloat(100.0f, 100.001f);
        ASSERT_GE(v, 100.0f);
        ASSERT_LT(v, 100.001f);
    }
}

TEST(RandomTest, EqualAndSwappedBounds) {
    vq::randomSeed(9);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(vq::randomInt(4, 4), 4);
        EXPECT_EQ(vq::randomFloat(2.5f, 2.5f), 2.5f);
        const int v = vq::randomInt(5, -5);
        EXPECT_GE(v, -5);
        EXPECT_LE(v, 5);
        const float f = vq::randomFloat(3.0f, -3.0f);
        EXPECT_GE(f, -3.0f);
        EXPECT_LT(f, 3.0f);
    }
}

}  // namespace
