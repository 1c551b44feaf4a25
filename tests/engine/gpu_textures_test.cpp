// Where a texture's pixels live once a backend has its copy: a window's copies stand in for the
// pixels of pictures from files (made as soon as they are loaded, kept while the texture lives),
// other copies leave the pixels where they found them. The backend here only records what it is
// handed.
#include "backends/sdl/gpu_textures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "io_fixtures.h"
#include "vq/texture.h"

namespace vq::test {
namespace {

// Every upload's pixels by handle, and the handles destroyed.
struct Uploads {
    std::map<int, std::vector<std::uint8_t>> live;
    int made = 0, destroyed = 0;
};

struct RecordingBackend {
    using Handle = int;
    Uploads* uploads;
    int upload(const Texture& t) const {
        uploads->live[++uploads->made] = std::vector<std::uint8_t>(t.pixels(), t.pixels() + t.stride() * t.height());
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

}  // namespace
}  // namespace vq::test
