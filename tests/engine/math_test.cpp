// Geometry: transforms, their inverse, and node bounding boxes under rotation, scale, mirroring
// and anchors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core_fixtures.h"
#include "math/sin_cos.h"
#include "vq/math.h"
#include "vq/node.h"

namespace vq {
namespace {

void expectRectNear(const Rect& actual, const Rect& expected, float tol = 1e-3f) {
    EXPECT_NEAR(actual.minX(), expected.minX(), tol);
    EXPECT_NEAR(actual.minY(), expected.minY(), tol);
    EXPECT_NEAR(actual.size.width, expected.size.width, tol);
    EXPECT_NEAR(actual.size.height, expected.size.height, tol);
}

// The same arithmetic on every CPU: a product is rounded before it is added. A fused multiply-add
// (ARM64 compilers use them unless told not to; x86_64 ones do not) rounds once, and a replay
// then drifts apart. Here each product rounds to 1 + 2^-11 and the two cancel exactly; fused, the
// dropped 2^-24 of one of them would be left over.
TEST(Vec2, ProductsAreRoundedBeforeTheyAreAdded) {
    volatile float a = 1.0f + 0x1p-12f;  // volatile: computed at run time, not folded
    const Vec2 u{a, -a}, v{a, a};
    EXPECT_EQ(u.dot(v), 0.0f);
    EXPECT_EQ(u.cross(Vec2{a, -a}), 0.0f);
}

// Floats apart, counting in the order of the numbers (the sign bit folded over).
std::int64_t ulpsApart(float a, float b) {
    auto ordered = [](float f) {
        std::int32_t i;
        std::memcpy(&i, &f, sizeof i);
        return i < 0 ? std::int64_t{INT32_MIN} - i : std::int64_t{i};
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

struct SinCos {
    float s, c;
};
SinCos sinCosOf(float degrees) {
    SinCos r{};
    detail::sinCosDegrees(degrees, r.s, r.c);
    return r;
}

TEST(SinCosDegrees, RightAnglesAreExactAndNeverMinusZero) {
    struct Case {
        float degrees, s, c;
    };
    for (const Case& k : std::vector<Case>{{0, 0, 1},       {-0.0f, 0, 1},   {90, 1, 0},      {180, 0, -1},
                                           {270, -1, 0},    {360, 0, 1},     {-90, -1, 0},    {-180, 0, -1},
                                           {-270, 1, 0},    {450, 1, 0},     {-3600, 0, 1},   {10000170, 1, 0},
                                           {16777350, -1, 0}, {45 * 0x1p97f, 0, 1}}) {
        const SinCos r = sinCosOf(k.degrees);
        EXPECT_EQ(r.s, k.s) << k.degrees;
        EXPECT_EQ(r.c, k.c) << k.degrees;
        EXPECT_FALSE(std::signbit(r.s) && r.s == 0) << k.degrees;
        EXPECT_FALSE(std::signbit(r.c) && r.c == 0) << k.degrees;
    }
}

// Against the sine and cosine in long double, on angles spread over two turns each way and
// densely around the quadrants' edges (odd multiples of 45, where the reduction switches sides).
TEST(SinCosDegrees, WithinAnUlpOfTheExactValueAndMostlyCorrectlyRounded) {
    std::vector<float> angles;
    for (int i = -200000; i <= 200000; ++i) angles.push_back(float(i) * 0.0036f);
    for (int k = -16; k <= 16; k += 2)
        for (float a = float(k + 1) * 45, n = 0; n < 200; ++n) {
            angles.push_back(a);
            angles.push_back(-a);
            a = std::nextafter(a, 1e9f);
        }
    for (float a : {1e-30f, 1e-7f, 0.001f, 1234.567f, 98765.43f, 4194304.5f, 1e8f})
        angles.insert(angles.end(), {a, -a});
    int notRounded = 0;
    for (float a : angles) {
        if (std::fmod(a, 90.0f) == 0) continue;  // exact (above); the reference is not
        const long double x = static_cast<long double>(a) * 3.141592653589793238462643383279502884L / 180;
        const SinCos r = sinCosOf(a);
        const float s = static_cast<float>(std::sin(x)), c = static_cast<float>(std::cos(x));
        ASSERT_LE(ulpsApart(r.s, s), 1) << "sin " << a;
        ASSERT_LE(ulpsApart(r.c, c), 1) << "cos " << a;
        notRounded += (r.s != s) + (r.c != c);
    }
    // Over every float angle within two turns 760 of 2.3 billion results are not; here four hard
    // cases and their mirror images (18).
    EXPECT_LE(notRounded, static_cast<int>(angles.size() / 10000)) << "of " << 2 * angles.size();
}

// Whole turns added change nothing, to the bit, also on the quadrants' edges.
TEST(SinCosDegrees, WholeTurnsChangeNothing) {
    // Angles on a grid of 2^-10 degrees, so that adding a few turns keeps them exact; beside the
    // quadrants' edges (odd multiples of 45) on both sides.
    constexpr float kStep = 0x1p-10f;
    for (float a : {0.0f, 45.0f, -45.0f, 135.0f, -135.0f, 225.0f, 315.0f, 30.0f, 0.125f, 359.875f, -12.375f,
                    45.0f - kStep, 45.0f + kStep, 135.0f + kStep, -225.0f - kStep, kStep}) {
        const SinCos base = sinCosOf(a);
        int checked = 0;
        for (int turns : {1, 2, 3, 7, 100, -1, -5, 1000}) {
            const double sum = double(a) + 360.0 * turns;
            if (double(float(sum)) != sum) continue;  // only angles that are the same angle exactly
            const SinCos r = sinCosOf(float(sum));
            EXPECT_EQ(r.s, base.s) << a << " + " << turns << " turns";
            EXPECT_EQ(r.c, base.c) << a << " + " << turns << " turns";
            ++checked;
        }
        EXPECT_GE(checked, 5) << a;
    }
}

// The same bits on every CPU (this suite also runs on ARM64): a few angles' results, each the
// correctly rounded sine and cosine.
TEST(SinCosDegrees, SameBitsEverywhere) {
    struct Case {
        float degrees;
        std::uint32_t s, c;
    };
    for (const Case& k : std::vector<Case>{{30, 0x3f000000u, 0x3f5db3d7u},
                                           {123.456f, 0x3f55954du, 0xbf0d21c4u},
                                           {-1000.25f, 0x3f7bea17u, 0x3e3636d5u},
                                           {0.001f, 0x379268a9u, 0x3f800000u},
                                           {271.8281f, 0xbf7fdea5u, 0x3d02aa78u}}) {
        const SinCos r = sinCosOf(k.degrees);
        std::uint32_t s, c;
        std::memcpy(&s, &r.s, 4);
        std::memcpy(&c, &r.c, 4);
        EXPECT_EQ(s, k.s) << std::hexfloat << k.degrees << " gives " << r.s;
        EXPECT_EQ(c, k.c) << std::hexfloat << k.degrees << " gives " << r.c;
    }
}

TEST(SinCosDegrees, NoNumberGivesNoNumber) {
    for (float a : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
        const SinCos r = sinCosOf(a);
        EXPECT_TRUE(std::isnan(r.s) && std::isnan(r.c)) << a;
    }
}

TEST(Affine, InverseUndoesATransform) {
    Affine m;
    m.a = 0.8f; m.b = -1.2f; m.c = 0.5f; m.d = 2.0f; m.tx = 30; m.ty = -7;
    const Affine inv = m.inverse();
    for (Vec2 p : {Vec2{0, 0}, Vec2{10, -4}, Vec2{-250, 333}}) {
        const Vec2 back = inv.apply(m.apply(p));
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
    }
    const Affine both = m * inv;
    EXPECT_NEAR(both.a, 1, 1e-5f);
    EXPECT_NEAR(both.b, 0, 1e-5f);
    EXPECT_NEAR(both.c, 0, 1e-5f);
    EXPECT_NEAR(both.d, 1, 1e-5f);
    EXPECT_NEAR(both.tx, 0, 1e-4f);
    EXPECT_NEAR(both.ty, 0, 1e-4f);
}

TEST(Affine, SingularInverseIsIdentity) {
    Affine zeroScale;
    zeroScale.a = 0; zeroScale.d = 0; zeroScale.tx = 5;
    const Affine inv = zeroScale.inverse();
    EXPECT_EQ(inv.apply({3, 4}), Vec2(3, 4));
}

TEST(Affine, ApplyToRectBoxesTheCorners) {
    Affine shear;  // x' = x + y
    shear.c = 1;
    expectRectNear(shear.applyToRect(Rect(0, 0, 10, 10)), Rect(0, 0, 20, 10));
    Affine flip;
    flip.a = -1; flip.tx = 100;
    expectRectNear(flip.applyToRect(Rect(10, 5, 20, 5)), Rect(70, 5, 20, 5));
}

struct BoxCase {
    const char* what;
    Size size;
    Vec2 anchor;
    Vec2 position;
    float rotation;
    float scaleX, scaleY;
    Rect expected;
};

class BoundingBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoundingBox, InParentCoordinates) {
    const BoxCase& c = GetParam();
    RefPtr<Node> n(Node::create());
    n->setContentSize(c.size);
    n->setAnchorPoint(c.anchor);
    n->setPosition(c.position);
    n->setRotation(c.rotation);
    n->setScaleX(c.scaleX);
    n->setScaleY(c.scaleY);
    SCOPED_TRACE(c.what);
    expectRectNear(n->boundingBox(), c.expected);
    autorelease_pool::drain();
}

const float kHalfDiagonal = 50 * std::sqrt(2.0f);

INSTANTIATE_TEST_SUITE_P(
    Table, BoundingBox,
    ::testing::Values(
        BoxCase{"plain, anchor at origin", {100, 50}, {0, 0}, {10, 20}, 0, 1, 1, {10, 20, 100, 50}},
        BoxCase{"centre anchor", {100, 50}, {0.5f, 0.5f}, {200, 300}, 0, 1, 1, {150, 275, 100, 50}},
        BoxCase{"90 clockwise, centre anchor", {100, 50}, {0.5f, 0.5f}, {200, 300}, 90, 1, 1,
                {175, 250, 50, 100}},
        // Clockwise with y up: the content's x axis turns to point down.
        BoxCase{"90 clockwise, anchor at origin", {100, 50}, {0, 0}, {0, 0}, 90, 1, 1,
                {0, -100, 50, 100}},
        BoxCase{"90 clockwise, anchor bottom right", {100, 50}, {1, 0}, {0, 0}, 90, 1, 1,
                {0, 0, 50, 100}},
        BoxCase{"-90 (counter-clockwise), anchor at origin", {100, 50}, {0, 0}, {0, 0}, -90, 1, 1,
                {-50, 0, 50, 100}},
        BoxCase{"450 is 90", {100, 50}, {0, 0}, {0, 0}, 450, 1, 1, {0, -100, 50, 100}},
        BoxCase{"45, centre anchor", {100, 100}, {0.5f, 0.5f}, {0, 0}, 45, 1, 1,
                {-kHalfDiagonal, -kHalfDiagonal, 2 * kHalfDiagonal, 2 * kHalfDiagonal}},
        BoxCase{"45, anchor at origin", {100, 100}, {0, 0}, {0, 0}, 45, 1, 1,
                {0, -kHalfDiagonal, 2 * kHalfDiagonal, 2 * kHalfDiagonal}},
        BoxCase{"scaled unevenly", {100, 50}, {0, 0}, {10, 10}, 0, 2, 0.5f, {10, 10, 200, 25}},
        BoxCase{"scaled with centre anchor", {100, 50}, {0.5f, 0.5f}, {0, 0}, 0, 3, 3,
                {-150, -75, 300, 150}},
        BoxCase{"mirrored in x, anchor at origin", {100, 50}, {0, 0}, {0, 0}, 0, -1, 1,
                {-100, 0, 100, 50}},
        BoxCase{"mirrored in x, anchor a quarter in", {100, 50}, {0.25f, 0}, {100, 0}, 0, -1, 1,
                {25, 0, 100, 50}},
        BoxCase{"mirrored in y twice as tall, anchor top left", {100, 50}, {0, 1}, {0, 0}, 0, 1, -2,
                {0, 0, 100, 100}},
        BoxCase{"mirrored in x and turned 180", {100, 50}, {0, 0}, {0, 0}, 180, -1, 1,
                {0, -50, 100, 50}},
        BoxCase{"mirrored, scaled and turned 90", {100, 50}, {0.5f, 0.5f}, {50, 50}, 90, -2, 1,
                {25, -50, 50, 200}}));

TEST(NodeTransform, RotationTurnsClockwise) {
    RefPtr<Node> n(Node::create());
    n->setRotation(90);
    const Vec2 p = n->nodeToParent().apply({10, 0});
    EXPECT_NEAR(p.x, 0, 1e-5f);
    EXPECT_NEAR(p.y, -10, 1e-5f);  // +x turned clockwise points down
    n->setRotation(30);
    const Vec2 q = n->nodeToParent().apply({10, 0});
    EXPECT_NEAR(q.x, 10 * std::cos(degreesToRadians(30)), 1e-4f);
    EXPECT_NEAR(q.y, -10 * std::sin(degreesToRadians(30)), 1e-4f);
    autorelease_pool::drain();
}

TEST(NodeTransform, WorldPositionGoesThroughAnchoredScaledParents) {
    RefPtr<Node> parent(Node::create());
    parent->setContentSize({40, 40});
    parent->setAnchorPoint({0.5f, 0.5f});
    parent->setPosition({100, 100});
    parent->setScale(2);
    Node* child = Node::create();
    child->setPosition({10, 5});
    parent->addChild(child);
    // Parent content (10, 5) is 20 left and 15 below its centre (the anchor), doubled.
    EXPECT_NEAR(child->worldPosition().x, 80, 1e-4f);
    EXPECT_NEAR(child->worldPosition().y, 70, 1e-4f);
    const Vec2 back = parent->convertToNodeSpace(child->worldPosition());
    EXPECT_NEAR(back.x, 10, 1e-4f);
    EXPECT_NEAR(back.y, 5, 1e-4f);
    // Without a parent the position is the world position.
    RefPtr<Node> alone(Node::create());
    alone->setPosition({7, 9});
    EXPECT_EQ(alone->worldPosition(), Vec2(7, 9));
    autorelease_pool::drain();
}

}  // namespace
}  // namespace vq
