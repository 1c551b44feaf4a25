// The show-all view: one uniform scale, the design area centred, pixels (y down) to design
// units (y up).
#include <gtest/gtest.h>

#include "vq/view.h"

namespace vq {
namespace {

struct FrameCase {
    Size frame;
    float scale;
    // Where the scaled 480 x 800 design area lands within the frame; what is left of the frame
    // outside it is the bars.
    Rect viewport;  // pixels, top-left origin
};

class ShowAll : public ::testing::TestWithParam<FrameCase> {};

// The scale is the smaller of width / 480 and height / 800, so the whole design area fits. The
// corner checks then tie the viewport to the design area, and the last step checks that the two
// conversions undo each other.
TEST_P(ShowAll, ScalesUniformlyAndCentres) {
    const FrameCase c = GetParam();
    HeadlessView view(c.frame);
    view.setDesignResolution({480, 800}, ResolutionPolicy::ShowAll);
    EXPECT_FLOAT_EQ(view.scale(), c.scale);
    const Rect vp = view.viewport();
    EXPECT_NEAR(vp.minX(), c.viewport.minX(), 1e-3f);
    EXPECT_NEAR(vp.minY(), c.viewport.minY(), 1e-3f);
    EXPECT_NEAR(vp.size.width, c.viewport.size.width, 1e-3f);
    EXPECT_NEAR(vp.size.height, c.viewport.size.height, 1e-3f);
    // The viewport's corners are the design area's corners; y flips.
    const Vec2 topLeft = view.pixelsToDesign(vp.origin);
    // The viewport's top edge has the smallest pixel y but the largest design y, hence 800 here
    // and 0 at the bottom right.
    EXPECT_NEAR(topLeft.x, 0, 1e-3f);
    EXPECT_NEAR(topLeft.y, 800, 1e-3f);
    const Vec2 bottomRight = view.pixelsToDesign({vp.maxX(), vp.maxY()});
    EXPECT_NEAR(bottomRight.x, 480, 1e-3f);
    EXPECT_NEAR(bottomRight.y, 0, 1e-3f);
    const Vec2 p{123, 456};
    const Vec2 back = view.pixelsToDesign(view.designToPixels(p));
    EXPECT_NEAR(back.x, p.x, 1e-3f);
    EXPECT_NEAR(back.y, p.y, 1e-3f);
}

// For 1080 x 1920 the ratios are 2.25 and 2.4. The smaller makes the area 1080 x 1800, and the 120
// pixels left over are halved into bars of 60.
INSTANTIATE_TEST_SUITE_P(
    Frames, ShowAll,
    ::testing::Values(FrameCase{{480, 800}, 1, {0, 0, 480, 800}},
                      FrameCase{{1080, 1920}, 2.25f, {0, 60, 1080, 1800}},     // taller: bars top and bottom
                      FrameCase{{720, 1280}, 1.5f, {0, 40, 720, 1200}},
                      FrameCase{{1600, 800}, 1, {560, 0, 480, 800}},          // landscape: bars left and right
                      FrameCase{{1200, 1600}, 2, {120, 0, 960, 1600}},        // wider than 3:5
                      FrameCase{{240, 400}, 0.5f, {0, 0, 240, 400}}));

// At scale 1 without bars only the flip remains: pixel y 700 becomes 800 - 700 = 100. The numbers
// are whole, so exact comparison works.
TEST(View, PixelsToDesignFlipsY) {
    HeadlessView view({480, 800});
    view.setDesignResolution({480, 800}, ResolutionPolicy::ShowAll);
    EXPECT_EQ(view.pixelsToDesign({0, 0}), Vec2(0, 800));
    EXPECT_EQ(view.pixelsToDesign({100, 700}), Vec2(100, 100));
    EXPECT_EQ(view.designToPixels({100, 100}), Vec2(100, 700));
}

TEST(View, SurfaceAttributesAreAClassWideSetting) {
    // The attributes are static and outlive this test, so the earlier values are kept and put back
    // at the end. The checks between are EXPECTs, which don't leave the test on failure, so the
    // restore is still reached.
    const SurfaceAttributes before = View::surfaceAttributes();
    SurfaceAttributes a;
    a.red = 5; a.green = 6; a.blue = 5; a.alpha = 0; a.depth = 16; a.stencil = 0;
    View::setSurfaceAttributes(a);
    const SurfaceAttributes got = View::surfaceAttributes();
    EXPECT_EQ(got.red, 5);
    EXPECT_EQ(got.green, 6);
    EXPECT_EQ(got.alpha, 0);
    EXPECT_EQ(got.depth, 16);
    EXPECT_EQ(got.stencil, 0);
    View::setSurfaceAttributes(before);
}

}  // namespace
}  // namespace vq
