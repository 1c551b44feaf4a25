// Where a texture's pixels live once a backend has its copy: a window's copies stand in for the
// pixels of pictures from files (made as soon as they are loaded, kept while the texture lives),
// other copies leave the pixels where they found them; a picture of one colour goes up as one
// texel where the backend takes it. The backend here only records what it is handed.
#include "backends/sdl/gpu_textures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "io_fixtures.h"
#include "vq/math.h"
#include "vq/texture.h"

namespace vq::test {
namespace {

// Every upload's pixels and size by handle, and the handles destroyed.
struct Uploads {
    std::map<int, std::vector<std::uint8_t>> live;
    std::map<int, std::pair<int, int>> sizes;
    int made = 0, destroyed = 0;
};

struct RecordingBackend {
    using Handle = int;
    Uploads* uploads;
    int upload(const Texture&, const detail::CopyPixels& p) const {
        uploads->live[++uploads->made] = std::vector<std::uint8_t>(p.pixels(), p.pixels() + p.bytes());
        uploads->sizes[uploads->made] = {p.width(), p.height()};
        return uploads->made;
    }
    void destroy(int h) const {
        uploads->live.erase(h);
        ++uploads->destroyed;
    }
};

Image gradient(int w, int h) {
    Image image;
    image.width = w;
    image.height = h;
    for (int i = 0; i < w * h * 4; ++i) image.pixels.push_back(static_cast<std::uint8_t>(i * 5 + 3));
    return image;
}

// `w` x `h` pixels of `c`, the pixel at `odd` (counted from the top left) `oddOne` instead.
Image oneColour(int w, int h, Color4B c, int odd = -1, Color4B oddOne = {}) {
    Image image;
    image.width = w;
    image.height = h;
    for (int i = 0; i < w * h; ++i) {
        const Color4B p = i == odd ? oddOne : c;
        image.pixels.insert(image.pixels.end(), {p.r, p.g, p.b, p.a});
    }
    return image;
}

class GpuTexturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TextureCache::instance().clear();
        for (const char* name : {"a.png", "b.png"}) {
            const Image image = gradient(6, 5);
            ASSERT_TRUE(writePng(root.dir + name, 6, 5, image.pixels.data(), 6 * 4));
        }
    }
    void TearDown() override {
        TextureCache::instance().clear();
        autorelease_pool::drain();
    }
    static void frames(detail::GpuTextures<RecordingBackend>& copies, int n) {
        for (int i = 0; i < n; ++i) copies.endFrame();
    }

    TempResourceRoot root{"gpu-textures"};
    LogCapture logs;
    Uploads uploads;
};

TEST_F(GpuTexturesTest, AWindowsCopyStandsInForAFilesPixelsWhileTheTextureLives) {
    detail::GpuTextures<RecordingBackend> copies(RecordingBackend{&uploads}, detail::PixelUse::Free);
    Texture* a = TextureCache::instance().add("a.png");
    const int h = copies.get(*a);
    EXPECT_EQ(uploads.live.at(h), gradient(6, 5).pixels);
    EXPECT_FALSE(a->hasPixels());
    autorelease_pool::drain();
    // Not drawn for far longer than a copy is kept otherwise: still there, never uploaded again.
    frames(copies, 1000);
    EXPECT_EQ(copies.get(*a), h);
    EXPECT_EQ(uploads.made, 1);
    EXPECT_FALSE(a->hasPixels());
    // Once nothing but the copy holds the texture, both go.
    TextureCache::instance().clear();
    EXPECT_EQ(a->referenceCount(), 1);
    copies.endFrame();
    EXPECT_EQ(copies.size(), 0u);
    EXPECT_EQ(uploads.destroyed, 1);
    EXPECT_TRUE(logs.lines.empty());
}

TEST_F(GpuTexturesTest, AWindowMakesTheCopiesOfPicturesLoadedSinceItsLastFrameUndrawn) {
    detail::GpuTextures<RecordingBackend> copies(RecordingBackend{&uploads}, detail::PixelUse::Free);
    TextureCache& cache = TextureCache::instance();
    Texture* made = cache.add("made", gradient(2, 2));
    copies.endFrame();
    EXPECT_EQ(uploads.made, 0);  // a picture made in memory waits for its first draw
    Texture* a = cache.add("a.png");
    Texture* b = cache.add("b.png");
    copies.endFrame();
    EXPECT_EQ(uploads.made, 2);
    EXPECT_FALSE(a->hasPixels());
    EXPECT_FALSE(b->hasPixels());
    EXPECT_TRUE(made->hasPixels());
    const int before = uploads.made;
    copies.get(*a);
    copies.get(*b);
    EXPECT_EQ(uploads.made, before);  // drawn later: the copies made then
    // A picture made in memory keeps its pixels and its copy ages as before.
    copies.get(*made);
    EXPECT_TRUE(made->hasPixels());
    frames(copies, 302);
    EXPECT_EQ(copies.size(), 2u);
}

TEST_F(GpuTexturesTest, OtherCopiesLeaveThePixelsWhereTheyWere) {
    detail::GpuTextures<RecordingBackend> window(RecordingBackend{&uploads}, detail::PixelUse::Free);
    Uploads offscreenUploads;
    detail::GpuTextures<RecordingBackend> offscreen(RecordingBackend{&offscreenUploads}, detail::PixelUse::Keep);
    Texture* a = TextureCache::instance().add("a.png");
    Texture* b = TextureCache::instance().add("b.png");
    // Kept where they are...
    offscreen.get(*b);
    EXPECT_TRUE(b->hasPixels());
    // ...and where the window let them go, decoded again for the copy and let go after it.
    window.get(*a);
    ASSERT_FALSE(a->hasPixels());
    const int h = offscreen.get(*a);
    EXPECT_EQ(offscreenUploads.live.at(h), gradient(6, 5).pixels);
    EXPECT_FALSE(a->hasPixels());
    // Its copies age as before, held by nothing.
    autorelease_pool::drain();
    for (int i = 0; i < 302; ++i) offscreen.endFrame();
    EXPECT_EQ(offscreen.size(), 0u);
    EXPECT_EQ(a->referenceCount(), 2);  // the cache's and the window's copy's
    EXPECT_TRUE(logs.lines.empty());
}

// A device reset loses every copy: with handles that still want destroying (SDL's textures) they
// are destroyed; the pictures drawn next are uploaded then, the held ones not drawn by the next
// frame's end are uploaded there, each decoded from its file again, the same pixels.
TEST_F(GpuTexturesTest, AfterADeviceResetEveryHeldPictureIsUploadedAgainFromItsFile) {
    for (const bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "handles destroyed" : "handles gone with the device");
        TextureCache::instance().clear();
        uploads = Uploads{};
        detail::GpuTextures<RecordingBackend> copies(RecordingBackend{&uploads}, detail::PixelUse::Free);
        Texture* a = TextureCache::instance().add("a.png");
        Texture* b = TextureCache::instance().add("b.png");
        frames(copies, 1);
        ASSERT_EQ(uploads.made, 2);
        ASSERT_FALSE(a->hasPixels());

        copies.deviceLost(destroy);
        EXPECT_EQ(uploads.destroyed, destroy ? 2 : 0);
        EXPECT_EQ(copies.size(), 0u);
        const int drawn = copies.get(*a);  // drawn in the first frame after
        EXPECT_EQ(uploads.live.at(drawn), gradient(6, 5).pixels);
        frames(copies, 1);
        EXPECT_EQ(uploads.made, 4);  // b at the frame's end, a not twice
        EXPECT_EQ(copies.size(), 2u);
        EXPECT_EQ(uploads.live.at(copies.get(*b)), gradient(6, 5).pixels);
        EXPECT_FALSE(a->hasPixels());
        EXPECT_FALSE(b->hasPixels());
        frames(copies, 1);
        EXPECT_EQ(uploads.made, 4);
    }
    EXPECT_TRUE(logs.lines.empty());
}

// A picture whose pixels are all alike goes up as one texel of their value where the backend
// takes it; one pixel apart anywhere, in any channel, and it goes up whole. The bytes count what
// went up.
TEST_F(GpuTexturesTest, APictureOfOneColourGoesUpAsOneTexelAndAnyOtherWhole) {
    const Color4B veil{0, 0, 0, 140};
    const struct {
        const char* name;
        Image image;
        detail::OneColour oneColour;
        int side;  // of the copy, square
    } cases[] = {
        {"one colour", oneColour(48, 80, veil), detail::OneColour::OneTexel, 1},
        {"one colour, kept whole", oneColour(48, 80, veil), detail::OneColour::Whole, 0},
        {"the last pixel apart", oneColour(48, 80, veil, 48 * 80 - 1, {0, 0, 1, 140}), detail::OneColour::OneTexel, 0},
        {"the last pixel's alpha apart", oneColour(48, 80, veil, 48 * 80 - 1, {0, 0, 0, 141}),
         detail::OneColour::OneTexel, 0},
        {"the first pixel apart", oneColour(48, 80, veil, 0, {255, 0, 0, 140}), detail::OneColour::OneTexel, 0},
        {"one pixel of its own", oneColour(1, 1, veil), detail::OneColour::OneTexel, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uploads = Uploads{};
        detail::GpuTextures<RecordingBackend> copies(RecordingBackend{&uploads}, detail::PixelUse::Keep, c.oneColour);
        Texture* t = Texture::create(c.name, c.image);
        const int h = copies.get(*t);
        const int w = c.side ? c.side : c.image.width, ht = c.side ? c.side : c.image.height;
        EXPECT_EQ(uploads.sizes.at(h), std::make_pair(w, ht));
        const std::vector<std::uint8_t> expected(c.image.pixels.begin(),
                                                 c.image.pixels.begin() + static_cast<std::ptrdiff_t>(w * ht * 4));
        EXPECT_EQ(uploads.live.at(h), expected);
        EXPECT_EQ(copies.bytes(), static_cast<std::size_t>(w * ht * 4));
        // The texture keeps its own size and pixels.
        EXPECT_EQ(t->width(), c.image.width);
        EXPECT_EQ(t->height(), c.image.height);
        EXPECT_TRUE(t->hasPixels());
        copies.clear();
        EXPECT_EQ(copies.bytes(), 0u);
    }
}

// A window's copy of a picture of one colour from a file stands in for its pixels as any copy
// does; made again after a device reset, it is decoded from the file and goes up as one texel
// again.
TEST_F(GpuTexturesTest, APictureOfOneColourFromAFileGoesUpAsOneTexelAgainAfterAReset) {
    const Image veil = oneColour(48, 80, {0, 0, 0, 140});
    ASSERT_TRUE(writePng(root.dir + "veil.png", 48, 80, veil.pixels.data(), 48 * 4));
    detail::GpuTextures<RecordingBackend> copies(RecordingBackend{&uploads}, detail::PixelUse::Free,
                                                 detail::OneColour::OneTexel);
    Texture* t = TextureCache::instance().add("veil.png");
    frames(copies, 1);
    ASSERT_EQ(uploads.made, 1);
    EXPECT_EQ(uploads.sizes.at(1), std::make_pair(1, 1));
    EXPECT_FALSE(t->hasPixels());
    for (const bool destroy : {true, false}) {
        copies.deviceLost(destroy);
        EXPECT_EQ(copies.bytes(), 0u);
        frames(copies, 1);
        EXPECT_EQ(uploads.sizes.at(uploads.made), std::make_pair(1, 1));
        EXPECT_EQ(uploads.live.at(uploads.made), (std::vector<std::uint8_t>{0, 0, 0, 140}));
        EXPECT_EQ(copies.bytes(), 4u);
        EXPECT_FALSE(t->hasPixels());
        EXPECT_EQ(t->width(), 48);
    }
    EXPECT_EQ(uploads.made, 3);
    EXPECT_TRUE(logs.lines.empty());
}

}  // namespace
}  // namespace vq::test
