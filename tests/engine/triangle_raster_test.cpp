// The software rasteriser on small targets: which pixels a triangle covers (the top-left rule on
// shared edges, the clip), what its texture gives at its edges, and the levels blending makes.
// Pictures of a few pixels, drawn with see-through colours, so that a pixel drawn twice or not at
// all shows as a wrong level.
#include "backends/soft/triangle_raster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/soft/pixel_snap.h"

namespace vq::test {
namespace {

using namespace vq::detail;
using namespace vq::detail::soft;

constexpr std::int32_t kPx = 1 << kSubpixelBits;
constexpr std::int32_t kTx = 1 << kSubtexelBits;

// Pixel coordinates (fractions allowed) to a vertex of plain colour.
FixedVertex at(double x, double y, Rgba colour = rgba(255, 255, 255, 128)) {
    return FixedVertex{static_cast<std::int32_t>(x * kPx), static_cast<std::int32_t>(y * kPx), 0, 0, colour};
}
// With texture coordinates in texels.
FixedVertex textured(double x, double y, double u, double v) {
    FixedVertex f = at(x, y, rgba(255, 255, 255, 255));
    f.u = static_cast<std::int32_t>(u * kTx);
    f.v = static_cast<std::int32_t>(v * kTx);
    return f;
}

struct Picture {
    int width, height;
    std::vector<Rgba> pixels;
    PixelTarget target;
    Picture(int w, int h, Rgba background = rgba(0, 0, 0, 255))
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, background),
          target{w, h, pixels.data(), 0, 0, w, h} {}
    Rgba operator()(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    void draw(const FixedVertex& a, const FixedVertex& b, const FixedVertex& c, const Texels* t = nullptr) {
        drawTriangle(target, t, a, b, c);
    }
    // One letter a pixel, a row a line: '.' untouched, 'x' drawn once (white at alpha 128 over
    // black: 128), '2' drawn twice (192), '?' anything else.
    std::string map() const {
        std::string s;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgba p = (*this)(x, y);
                s += p == rgba(0, 0, 0, 255) ? '.' : p == rgba(128, 128, 128, 255) ? 'x' : p == rgba(192, 192, 192, 255) ? '2' : '?';
            }
            s += '\n';
        }
        return s;
    }
};

// Shapes cut into triangles that share edges: every pixel whose centre is inside is drawn once,
// those on the outline only on its top and left sides, whatever way the shape is cut.
TEST(TriangleRasterTest, TrianglesThatShareEdgesCoverEachPixelOnceWithNoGap) {
    struct Case {
        const char* what;
        std::vector<FixedVertex> triangles;  // three a triangle
        const char* want;
    };
    // A square whose corners are pixel centres (1.5, 1.5) to (4.5, 4.5): its edges run through
    // centres, so the left and top rows are in, the right and bottom ones out.
    const FixedVertex tl = at(1.5, 1.5), tr = at(4.5, 1.5), br = at(4.5, 4.5), bl = at(1.5, 4.5), mid = at(3.5, 3.5);
    const char* square =
        "......\n"
        ".xxx..\n"
        ".xxx..\n"
        ".xxx..\n"
        "......\n"
        "......\n";
    const Case cases[] = {
        {"one diagonal", {tl, tr, br, tl, br, bl}, square},
        {"the other diagonal", {tl, tr, bl, tr, br, bl}, square},
        {"wound the other way", {tl, br, tr, tl, bl, br}, square},
        {"a fan about a pixel centre", {mid, tl, tr, mid, tr, br, mid, br, bl, mid, bl, tl}, square},
        {"a whole-pixel square, one diagonal", {at(1, 1), at(4, 1), at(4, 4), at(1, 1), at(4, 4), at(1, 4)},
         "......\n"
         ".xxx..\n"
         ".xxx..\n"
         ".xxx..\n"
         "......\n"
         "......\n"},
        {"a slanted quad cut along its long diagonal",
         {at(0.3, 0.6), at(5.7, 2.1), at(4.2, 5.4), at(0.3, 0.6), at(4.2, 5.4), at(1.1, 3.9)},
         "......\n"
         ".xxx..\n"
         ".xxxxx\n"
         ".xxxx.\n"
         "..xxx.\n"
         "......\n"},
        {"a flat triangle draws nothing", {at(0, 0), at(5, 2.5), at(2, 1)}, "......\n......\n......\n......\n......\n......\n"},
    };
    for (const Case& c : cases) {
        Picture p(6, 6);
        for (std::size_t i = 0; i + 2 < c.triangles.size(); i += 3) p.draw(c.triangles[i], c.triangles[i + 1], c.triangles[i + 2]);
        EXPECT_EQ(p.map(), c.want) << c.what;
    }
}

// Nothing outside the clip (or the target) is touched, however far a triangle reaches.
TEST(TriangleRasterTest, TheClipAndTheTargetBoundEveryTriangle) {
    struct Case {
        const char* what;
        int x0, y0, x1, y1;
        FixedVertex a, b, c;
        const char* want;
    };
    const Case cases[] = {
        {"a triangle far larger than the target", 0, 0, 4, 4, at(-4000, -4000), at(9000, -10), at(-10, 9000),
         "xxxx\nxxxx\nxxxx\nxxxx\n"},
        {"clipped to the middle", 1, 1, 3, 4, at(-4000, -4000), at(9000, -10), at(-10, 9000),
         "....\n.xx.\n.xx.\n.xx.\n"},
        {"an empty clip", 2, 2, 2, 2, at(-4000, -4000), at(9000, -10), at(-10, 9000), "....\n....\n....\n....\n"},
        {"wholly to the left", 0, 0, 4, 4, at(-9, 0), at(-1, 0), at(-1, 4), "....\n....\n....\n....\n"},
        {"past the rasteriser's range", 0, 0, 4, 4, at(-40000, -10), at(40000, -10), at(0, 40000),
         "....\n....\n....\n....\n"},
    };
    for (const Case& c : cases) {
        Picture p(4, 4);
        p.target.clipX0 = c.x0;
        p.target.clipY0 = c.y0;
        p.target.clipX1 = c.x1;
        p.target.clipY1 = c.y1;
        p.draw(c.a, c.b, c.c);
        EXPECT_EQ(p.map(), c.want) << c.what;
    }
}

// A 2 x 2 texture of four colours: at one texel a pixel each pixel is its texel; stretched, the
// pixels beyond the outer texel centres are the edge texels themselves (clamped, nothing from
// outside), and those between centres are mixed in quarters.
TEST(TriangleRasterTest, BilinearSamplingIsClampedAtTheTexturesEdges) {
    const Rgba red = rgba(255, 0, 0, 255), green = rgba(0, 255, 0, 255), blue = rgba(0, 0, 255, 255),
               white = rgba(255, 255, 255, 255);
    const Rgba texels[] = {red, green, blue, white};
    const Texels texture{2, 2, texels};
    struct Case {
        const char* what;
        int side;  // the square drawn, from (0, 0)
        std::vector<std::pair<int, Rgba>> want;  // pixel index (y * side + x) -> colour
    };
    const Case cases[] = {
        {"one texel a pixel", 2, {{0, red}, {1, green}, {2, blue}, {3, white}}},
        {"twice the size", 4,
         {{0, red},
          {3, green},
          {12, blue},
          {15, white},
          {1, rgba(191, 64, 0, 255)},  // a quarter of the way from red to green
          {2, rgba(64, 191, 0, 255)},
          {4, rgba(191, 0, 64, 255)}}},
    };
    for (const Case& c : cases) {
        Picture p(c.side, c.side);
        const double s = c.side;
        p.draw(textured(0, 0, 0, 0), textured(s, 0, 2, 0), textured(s, s, 2, 2), &texture);
        p.draw(textured(0, 0, 0, 0), textured(s, s, 2, 2), textured(0, s, 0, 2), &texture);
        for (const auto& [index, colour] : c.want)
            EXPECT_EQ(p(index % c.side, index / c.side), colour) << c.what << ", pixel " << index;
    }
}

// The levels of a pixel: texel × colour, then blended over the target with straight alpha, each
// rounded to the nearest level; a texel or colour of alpha 0 leaves the pixel as it was.
TEST(TriangleRasterTest, TintAndBlendGiveTheRoundedLevels) {
    struct Case {
        const char* what;
        Rgba texel, colour, under, want;
    };
    const Case cases[] = {
        {"opaque replaces", rgba(10, 20, 30, 255), rgba(255, 255, 255, 255), rgba(200, 200, 200, 255),
         rgba(10, 20, 30, 255)},
        {"alpha 0 keeps", rgba(10, 20, 30, 0), rgba(255, 255, 255, 255), rgba(200, 100, 50, 255),
         rgba(200, 100, 50, 255)},
        // 255 * 128/255 + 0 = 128; 0 + 100 * 127/255 = 49.8 -> 50
        {"half over", rgba(255, 0, 0, 128), rgba(255, 255, 255, 255), rgba(0, 100, 0, 255), rgba(128, 50, 0, 255)},
        // the tint: 200 * 128/255 = 100.4 -> 100, alpha 255 * 64/255 = 64; then 100 * 64/255 +
        // 40 * 191/255 = 25.1 + 29.96 = 55.06 -> 55
        {"tinted and faded", rgba(200, 255, 255, 255), rgba(128, 0, 255, 64), rgba(40, 40, 40, 255),
         rgba(55, 30, 94, 255)},
        // over a see-through target, alpha adds up: 100 + 50 * 155/255 = 130.4 -> 130
        {"alpha over alpha", rgba(0, 0, 0, 100), rgba(255, 255, 255, 255), rgba(0, 0, 0, 50), rgba(0, 0, 0, 130)},
        {"alpha 1", rgba(255, 255, 255, 1), rgba(255, 255, 255, 255), rgba(0, 0, 0, 255), rgba(1, 1, 1, 255)},
    };
    for (const Case& c : cases) {
        Picture p(1, 1, c.under);
        const Texels texture{1, 1, &c.texel};
        FixedVertex a = textured(-1, -1, 0, 0), b = textured(3, -1, 1, 0), d = textured(-1, 3, 0, 1);
        a.colour = b.colour = d.colour = c.colour;
        p.draw(a, b, d, &texture);
        EXPECT_EQ(p(0, 0), c.want) << c.what;
    }
}

// Colours given at the vertices are mixed across the triangle; at a vertex on a pixel centre the
// pixel has that vertex's colour.
TEST(TriangleRasterTest, VertexColoursAreMixedAcrossTheTriangle) {
    Picture p(9, 1);
    p.draw(at(0.5, -8, rgba(0, 0, 0, 255)), at(8.5, 0.5, rgba(255, 255, 255, 255)), at(0.5, 9, rgba(0, 0, 0, 255)));
    EXPECT_EQ(p(0, 0), rgba(0, 0, 0, 255));
    EXPECT_EQ(p(4, 0), rgba(128, 128, 128, 255));  // half way: 127.5, rounded up
    EXPECT_EQ(p(8, 0), rgba(0, 0, 0, 255));        // the right corner's centre is on an edge that is not left
}

// A picture at its own size lands on whole pixels: half a pixel off, it is drawn sharp, its
// texels whole, and its two triangles still cover it once.
TEST(TriangleRasterTest, APictureAtItsOwnSizeIsSnappedToWholePixels) {
    const Rgba a = rgba(255, 0, 0, 128), b = rgba(0, 0, 255, 128);
    const Rgba texels[] = {a, b, b, a};
    const Texels texture{2, 2, texels};
    struct Case {
        const char* what;
        double x, y, scale;
        bool snapped;
    };
    const Case cases[] = {
        {"half a pixel off", 1.5, 1.5, 1, true},
        {"a little off", 1.2, 0.9, 1, true},
        {"stretched", 1.5, 1.5, 1.5, false},
    };
    for (const Case& c : cases) {
        Picture p(5, 5);
        const double s = 2 * c.scale;
        FixedVertex q[4] = {textured(c.x, c.y, 0, 0), textured(c.x + s, c.y, 2, 0), textured(c.x + s, c.y + s, 2, 2),
                            textured(c.x, c.y + s, 0, 2)};
        FixedVertex t1[3] = {q[0], q[1], q[2]}, t2[3] = {q[0], q[2], q[3]};
        EXPECT_EQ(snapToPixels(t1[0], t1[1], t1[2]), c.snapped) << c.what;
        EXPECT_EQ(snapToPixels(t2[0], t2[1], t2[2]), c.snapped) << c.what;
        if (!c.snapped) continue;
        p.draw(t1[0], t1[1], t1[2], &texture);
        p.draw(t2[0], t2[1], t2[2], &texture);
        // Halves go up and left: the picture covers pixels 1 and 2 across and down.
        const int x0 = static_cast<int>(c.x + 0.5 - 1e-9), y0 = static_cast<int>(c.y + 0.5 - 1e-9);
        int drawn = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) drawn += p(x, y) != rgba(0, 0, 0, 255);
        EXPECT_EQ(drawn, 4) << c.what;
        EXPECT_EQ(p(x0, y0), rgba(128, 0, 0, 255)) << c.what;
        EXPECT_EQ(p(x0 + 1, y0), rgba(0, 0, 128, 255)) << c.what;
        EXPECT_EQ(p(x0, y0 + 1), rgba(0, 0, 128, 255)) << c.what;
        EXPECT_EQ(p(x0 + 1, y0 + 1), rgba(128, 0, 0, 255)) << c.what;
    }
}

// At one texel a pixel on texel centres the texels are read straight (mirrored or not, tinted
// or not): each pixel is its texel × the colour over what was there, as sampling gives it.
TEST(TriangleRasterTest, APictureAtItsOwnSizeShowsEachTexelOnce) {
    constexpr int w = 6, h = 4;
    Rgba texels[w * h];
    std::uint32_t seed = 12345;
    for (Rgba& t : texels) t = seed = seed * 1103515245u + 12345u;  // every level, alpha too
    const Texels texture{w, h, texels};
    const Rgba under = rgba(90, 60, 30, 255);
    struct Case {
        const char* what;
        bool mirrorX, mirrorY;
        Rgba colour;
    };
    const Case cases[] = {
        {"upright", false, false, rgba(255, 255, 255, 255)},
        {"mirrored across", true, false, rgba(255, 255, 255, 255)},
        {"mirrored up and down", false, true, rgba(255, 255, 255, 255)},
        {"tinted and faded, both mirrored", true, true, rgba(200, 150, 255, 180)},
    };
    for (const Case& c : cases) {
        Picture p(w + 2, h + 2, under);
        const double u0 = c.mirrorX ? w : 0, u1 = w - u0, v0 = c.mirrorY ? h : 0, v1 = h - v0;
        FixedVertex q[4] = {textured(1, 1, u0, v0), textured(1 + w, 1, u1, v0), textured(1 + w, 1 + h, u1, v1),
                            textured(1, 1 + h, u0, v1)};
        for (FixedVertex& v : q) v.colour = c.colour;
        p.draw(q[0], q[1], q[2], &texture);
        p.draw(q[0], q[2], q[3], &texture);
        for (int y = 0; y < h + 2; ++y)
            for (int x = 0; x < w + 2; ++x) {
                Rgba want = under;
                if (x >= 1 && x <= w && y >= 1 && y <= h) {
                    const int tx = c.mirrorX ? w - x : x - 1, ty = c.mirrorY ? h - y : y - 1;
                    want = blend(modulate(texels[ty * w + tx], c.colour), under);
                }
                EXPECT_EQ(p(x, y), want) << c.what << ", pixel " << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace vq::test
