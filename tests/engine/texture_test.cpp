#include "vq/texture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "io_fixtures.h"
#include "vq/files.h"

namespace {

// Small PNGs of the kinds a writer of RGBA files never makes, built by hand (zlib + CRC):
// 2 x 2 grey + alpha, rows (0, a255) (128, a128) / (255, a0) (64, a255);
// 2 x 1 palette red, blue with a tRNS alpha of 100;
// 1 x 1 16-bit RGB (0x1234, 0x8000, 0xFFFF), no gamma chunk.
const std::uint8_t kGreyAlpha[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x04, 0x00, 0x00, 0x00, 0xD8, 0xBF, 0xC5,
    0xAF, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0xF8, 0xDF, 0xD0,
    0xC0, 0xF0, 0x9F, 0xC1, 0xE1, 0x3F, 0x00, 0x13, 0xFD, 0x04, 0x3E, 0xE9, 0x08, 0xA6, 0x2C, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};
const std::uint8_t kPalette[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x03, 0x00, 0x00, 0x00, 0xC3, 0xFC, 0x8F,
    0xB8, 0x00, 0x00, 0x00, 0x06, 0x50, 0x4C, 0x54, 0x45, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x6C,
    0xA1, 0xFD, 0x8E, 0x00, 0x00, 0x00, 0x02, 0x74, 0x52, 0x4E, 0x53, 0xFF, 0x64, 0xAF, 0x68, 0x95,
    0x0B, 0x00, 0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x60, 0x04, 0x00,
    0x00, 0x04, 0x00, 0x02, 0xBF, 0x7A, 0x3F, 0x4A, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44,
    0xAE, 0x42, 0x60, 0x82,
};
const std::uint8_t kRgb16[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x10, 0x02, 0x00, 0x00, 0x00, 0xC0, 0xE7, 0x8F,
    0x9D, 0x00, 0x00, 0x00, 0x0F, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x10, 0x32, 0x69, 0x60,
    0xF8, 0xFF, 0x1F, 0x00, 0x06, 0x74, 0x02, 0xC5, 0x65, 0x2A, 0x58, 0xE3, 0x00, 0x00, 0x00, 0x00,
    0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};

using vq::test::readAll;

// A picture where every pixel differs, alpha included.
vq::Image gradient(int w, int h) {
    vq::Image image;
    image.width = w;
    image.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) image.pixels.push_back(static_cast<std::uint8_t>(x * 7 + y * 13 + c * 61));
    return image;
}

std::vector<std::uint8_t> pixelsOf(vq::Texture* t) {
    return std::vector<std::uint8_t>(t->pixels(), t->pixels() + t->stride() * t->height());
}

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.empty());
        vq::TextureCache::instance().clear();
    }
    void TearDown() override {
        vq::TextureCache::instance().clear();
        vq::autorelease_pool::drain();
    }
    void writePicture(const std::string& name, const vq::Image& image) {
        std::string error;
        ASSERT_TRUE(vq::writePng(dir + name, image.width, image.height, image.pixels.data(),
                                 static_cast<std::size_t>(image.width) * 4, &error))
            << error;
    }
    void expectPlaceholder(vq::Texture* t, const std::string& name) {
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->isPlaceholder());
        EXPECT_EQ(t->name(), name);
        EXPECT_EQ(t->width(), 32);
        EXPECT_EQ(t->height(), 32);
        EXPECT_EQ(pixelsOf(t), vq::placeholderImage().pixels);
    }

    vq::TextureCache& cache = vq::TextureCache::instance();
    vq::test::TempResourceRoot root{"texture"};
    const std::string& dir = root.dir;
    vq::test::LogCapture logs;
    std::vector<std::string>& lines = logs.lines;
};

TEST_F(TextureTest, WrittenPngLoadsBackWithTheSamePixels) {
    const vq::Image image = gradient(37, 11);  // odd sizes: no row padding hides a stride bug
    writePicture("pic.png", image);
    vq::Texture* t = cache.add("pic.png");
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->isPlaceholder());
    EXPECT_EQ(t->width(), 37);
    EXPECT_EQ(t->height(), 11);
    EXPECT_EQ(t->stride(), 37u * 4);
    EXPECT_EQ(pixelsOf(t), image.pixels);  // straight alpha: colour survives under low alpha
    EXPECT_EQ(cache.find("pic.png"), t);
    EXPECT_EQ(cache.add("pic.png"), t);
    EXPECT_TRUE(lines.empty());
}

TEST_F(TextureTest, WritePngHonoursTheStrideAndEncodesInMemory) {
    const vq::Image image = gradient(5, 3);
    std::vector<std::uint8_t> padded;
    const std::size_t stride = 5 * 4 + 12;
    for (int y = 0; y < 3; ++y) {
        padded.insert(padded.end(), image.pixels.begin() + y * 20, image.pixels.begin() + (y + 1) * 20);
        padded.insert(padded.end(), 12, 0xEE);
    }
    ASSERT_TRUE(vq::writePng(dir + "padded.png", 5, 3, padded.data(), stride));
    std::vector<std::uint8_t> encoded;
    ASSERT_TRUE(vq::encodePng(5, 3, padded.data(), stride, encoded));
    EXPECT_EQ(std::string(encoded.begin(), encoded.end()), readAll(dir + "padded.png"));
    vq::Image back;
    ASSERT_TRUE(vq::decodePng(encoded, back));
    EXPECT_EQ(back.pixels, image.pixels);

    std::string error;
    EXPECT_FALSE(vq::writePng(dir + "bad.png", 5, 3, padded.data(), 5 * 4 - 1, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(vq::writePng(dir + "bad.png", 0, 3, padded.data(), stride));
    EXPECT_FALSE(vq::writePng(dir + "no/such/folder/x.png", 5, 3, padded.data(), stride, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(TextureTest, OtherPngKindsDecodeToStraightRgba) {
    struct Case {
        const char* name;
        const std::uint8_t* data;
        std::size_t size;
        int w, h;
        std::vector<std::uint8_t> rgba;
    };
    const Case cases[] = {
        {"grey + alpha", kGreyAlpha, sizeof kGreyAlpha, 2, 2,
         {0, 0, 0, 255, 128, 128, 128, 128, 255, 255, 255, 0, 64, 64, 64, 255}},
        {"palette + tRNS", kPalette, sizeof kPalette, 2, 1, {255, 0, 0, 255, 0, 0, 255, 100}},
        // Stored values scaled to 8 bits, not taken for linear light and gamma-converted.
        {"16-bit RGB", kRgb16, sizeof kRgb16, 1, 1, {0x12, 0x80, 0xFF, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vq::Image image;
        std::string error;
        ASSERT_TRUE(vq::decodePng(c.data, c.size, image, &error)) << error;
        EXPECT_EQ(image.width, c.w);
        EXPECT_EQ(image.height, c.h);
        EXPECT_EQ(image.pixels, c.rgba);
    }
}

TEST_F(TextureTest, BrokenDataIsRefusedWithLibpngsReason) {
    std::vector<std::uint8_t> badCrc(kPalette, kPalette + sizeof kPalette);
    badCrc[badCrc.size() - 20] ^= 0xFF;  // inside the compressed data
    struct Case { const char* name; std::vector<std::uint8_t> bytes; const char* reason; };
    const Case cases[] = {
        {"empty", {}, "empty file"},
        {"not a PNG", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "Not a PNG file"},
        {"cut short", std::vector<std::uint8_t>(kPalette, kPalette + 40), "file cut short"},
        {"damaged data", badCrc, "IDAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vq::Image image;
        image.width = 9;
        std::string error;
        EXPECT_FALSE(vq::decodePng(c.bytes, image, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.pixels.empty());
    }
}

// The PNG chunk checksum (CRC-32, reflected, polynomial 0xEDB88320).
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// kPalette (a valid 2 x 1 file of about 100 bytes) with its header declaring another size.
std::vector<std::uint8_t> declaring(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> png(kPalette, kPalette + sizeof kPalette);
    auto put32 = [&png](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put32(16, w);  // IHDR data starts after the signature, the length and the type
    put32(20, h);
    put32(29, crc32(&png[12], 17));  // over the type and the 13 data bytes
    return png;
}

// A header alone must not make the decoder allocate: a side beyond the limit is refused from the
// header with the sizes named, before any pixel memory exists.
TEST_F(TextureTest, APictureDeclaredLargerThanTheLimitIsRefusedFromItsHeader) {
    for (const auto& [w, h] : {std::pair<std::uint32_t, std::uint32_t>{16384, 16384}, {4097, 1}, {1, 4097}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        vq::Image image;
        std::string error;
        EXPECT_FALSE(vq::decodePng(declaring(w, h), image, &error));
        EXPECT_EQ(error, "picture too large (" + std::to_string(w) + " x " + std::to_string(h) +
                             ", at most 4096 a side)");
        EXPECT_TRUE(image.pixels.empty());
    }
    // The limit itself is a usable picture.
    std::vector<std::uint8_t> row(4096 * 4, 200), png;
    ASSERT_TRUE(vq::encodePng(4096, 1, row.data(), row.size(), png));
    vq::Image image;
    std::string error;
    ASSERT_TRUE(vq::decodePng(png, image, &error)) << error;
    EXPECT_EQ(image.width, 4096);
}

TEST_F(TextureTest, MissingPictureLogsOnceAndGivesACachedPlaceholder) {
    vq::Texture* t = cache.add("knifeX.png");
    expectPlaceholder(t, "knifeX.png");
    EXPECT_EQ(cache.add("knifeX.png"), t);
    EXPECT_EQ(cache.find("knifeX.png"), t);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "texture: knifeX.png: not found");
    // A folder of the picture's name is no picture, and the line says what it is.
    ASSERT_EQ(::mkdir((dir + "folder.png").c_str(), 0755), 0);
    expectPlaceholder(cache.add("folder.png"), "folder.png");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "texture: folder.png: is a directory");
}

TEST_F(TextureTest, BrokenPictureLogsOnceWithItsPathAndGivesAPlaceholder) {
    struct Case { const char* name; std::string bytes; const char* reason; };
    const std::string good(reinterpret_cast<const char*>(kPalette), sizeof kPalette);
    const Case cases[] = {
        {"text.png", "this is not a picture", "Not a PNG file"},
        {"half.png", good.substr(0, good.size() / 2), "file cut short"},
        {"empty.png", "", "empty file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir + c.name, std::ios::binary) << c.bytes;
        lines.clear();
        vq::Texture* t = cache.add(c.name);
        expectPlaceholder(t, c.name);
        EXPECT_EQ(cache.add(c.name), t);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "texture: " + dir + c.name + ": " + c.reason);
    }
}

TEST_F(TextureTest, FindLoadsNothingAndClearDropsOnlyTheCachesReference) {
    writePicture("a.png", gradient(4, 4));
    EXPECT_EQ(cache.find("a.png"), nullptr);
    vq::Texture* a = cache.add("a.png");
    vq::autorelease_pool::drain();
    EXPECT_EQ(a->referenceCount(), 1);  // the cache's own
    a->retain();                        // a sprite holding it
    cache.clear();
    EXPECT_EQ(cache.find("a.png"), nullptr);
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(a->referenceCount(), 1);
    EXPECT_EQ(a->width(), 4);
    vq::Texture* again = cache.add("a.png");
    EXPECT_NE(again->generation(), a->generation());
    a->release();
    EXPECT_TRUE(lines.empty());
}

TEST_F(TextureTest, GenerationsAreUniqueAndChangeWithThePixels) {
    writePicture("a.png", gradient(2, 2));
    vq::Texture* a = cache.add("a.png");
    vq::Texture* missing = cache.add("missing.png");
    vq::Texture* made = cache.add("made", gradient(3, 3));
    EXPECT_NE(a->generation(), missing->generation());
    EXPECT_NE(a->generation(), made->generation());
    EXPECT_NE(missing->generation(), made->generation());
    const std::uint64_t before = made->generation();
    made->setImage(gradient(6, 6));
    EXPECT_NE(made->generation(), before);
    EXPECT_EQ(made->width(), 6);
    EXPECT_EQ(cache.find("made"), made);
    // Replacing a name puts a new texture there.
    vq::Texture* replaced = cache.add("made", gradient(1, 1));
    EXPECT_EQ(cache.find("made"), replaced);
    EXPECT_EQ(replaced->width(), 1);
}

// A prefetched picture is taken up by add() exactly as add() would have loaded it: the same
// pixels, the same placeholder and the same line for a broken file, in the order of the add()s,
// whether a decoding thread got to it first or add() did.
TEST_F(TextureTest, PrefetchedPicturesComeOutAsAddWouldLoadThem) {
    const std::string good(reinterpret_cast<const char*>(kPalette), sizeof kPalette);
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back("p" + std::to_string(i) + ".png");
        writePicture(names.back(), gradient(40 + i, 30));
    }
    std::ofstream(dir + "half.png", std::ios::binary) << good.substr(0, good.size() / 2);
    ASSERT_EQ(::mkdir((dir + "folder.png").c_str(), 0755), 0);
    names.insert(names.begin() + 3, {"half.png", "missing.png", "folder.png", ""});

    for (const bool prefetched : {false, true}) {
        SCOPED_TRACE(prefetched ? "prefetched" : "loaded by add");
        cache.clear();
        lines.clear();
        if (prefetched) cache.prefetch(names);
        EXPECT_EQ(cache.size(), 0u);  // nothing is cached before its add()
        for (const std::string& name : names) {
            if (name.empty()) continue;
            SCOPED_TRACE(name);
            vq::Texture* t = cache.add(name);
            if (name[0] == 'p') {
                const int i = std::stoi(name.substr(1));
                EXPECT_FALSE(t->isPlaceholder());
                EXPECT_EQ(t->width(), 40 + i);
                EXPECT_EQ(pixelsOf(t), gradient(40 + i, 30).pixels);
            } else {
                expectPlaceholder(t, name);
            }
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"texture: " + dir + "half.png: file cut short",
                                                   "texture: missing.png: not found",
                                                   "texture: folder.png: is a directory"}));
    }
}

// A process that may make no more threads (a real limit: RLIMIT_NPROC, for a user other than
// root) still gets every prefetched picture, decoded on its own thread, and nothing is thrown.
TEST_F(TextureTest, WithoutADecodingThreadPicturesAreDecodedByTheCaller) {
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) {
        names.push_back("p" + std::to_string(i) + ".png");
        writePicture(names.back(), gradient(20 + i, 10));
    }
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);  // readable by the user the child becomes
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A fork keeps only this thread; a worker of the parent is not the child's.
        if (::getuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(4);
        bool threadRefused = false;
        try {
            std::thread([] {}).join();
        } catch (const std::system_error&) {
            threadRefused = true;
        }
        if (!threadRefused) ::_exit(5);  // the limit does not hold here: nothing would be shown
        try {
            cache.prefetch(names);
            for (int i = 0; i < 4; ++i) {
                vq::Texture* t = cache.add(names[std::size_t(i)]);
                if (t->isPlaceholder() || pixelsOf(t) != gradient(20 + i, 10).pixels) ::_exit(6);
            }
        } catch (...) {
            ::_exit(7);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TextureTest, APrefetchIsDroppedWhenAnotherFileNowStandsFirstOrTheCacheIsCleared) {
    testsupport::TempDir front("vq-texture-front");
    const std::string frontDir = front.path() + "/";
    writePicture("a.png", gradient(4, 4));
    writePicture("b.png", gradient(5, 5));
    cache.prefetch({"a.png", "b.png"});
    // A search path put in front since: add() reads the picture found there, as it would have.
    vq::Image other = gradient(7, 3);
    std::string error;
    ASSERT_TRUE(vq::writePng(frontDir + "a.png", 7, 3, other.pixels.data(), 7 * 4, &error)) << error;
    vq::FileUtils::instance().setDefaultResourceRoot(frontDir);
    vq::FileUtils::instance().addSearchPath(dir);
    vq::Texture* a = cache.add("a.png");
    EXPECT_EQ(a->width(), 7);
    EXPECT_EQ(pixelsOf(a), other.pixels);

    // After clear() the file is read again at the next add().
    cache.clear();
    ASSERT_TRUE(vq::writePng(dir + "b.png", 7, 3, other.pixels.data(), 7 * 4, &error)) << error;
    vq::Texture* b = cache.add("b.png");
    EXPECT_EQ(b->width(), 7);
    EXPECT_EQ(pixelsOf(b), other.pixels);
    EXPECT_TRUE(lines.empty());
}

// A picture from a file may let its pixels go (a window's renderer holding its own copy); read
// again, they are the file's decoded again, the same bytes, whether add() or a decoding thread
// made them first. The content, and so the generation, is the same.
TEST_F(TextureTest, APictureFromAFileLetsItsPixelsGoAndDecodesTheSameAgain) {
    const vq::Image image = gradient(37, 11);
    writePicture("pic.png", image);
    for (const bool prefetched : {false, true}) {
        SCOPED_TRACE(prefetched ? "prefetched" : "loaded by add");
        cache.clear();
        if (prefetched) cache.prefetch({"pic.png"});
        vq::Texture* t = cache.add("pic.png");
        EXPECT_EQ(t->file(), dir + "pic.png");
        EXPECT_TRUE(t->hasPixels());
        const std::uint64_t generation = t->generation();
        for (int round = 0; round < 2; ++round) {
            t->releasePixels();
            EXPECT_FALSE(t->hasPixels());
            EXPECT_EQ(t->width(), 37);
            EXPECT_EQ(t->height(), 11);
            EXPECT_EQ(pixelsOf(t), image.pixels);
            EXPECT_TRUE(t->hasPixels());
        }
        EXPECT_EQ(t->generation(), generation);
        EXPECT_FALSE(t->isPlaceholder());
    }
    EXPECT_TRUE(lines.empty());
}

// A file gone, damaged or replaced since its picture was loaded gives one line and a checker of
// the picture's size, kept from then on: never another file's pixels, never a crash.
TEST_F(TextureTest, AFileGoneOrChangedBeforeAReloadIsLoggedOnceAndAStandInOfItsSizeStays) {
    struct Case { const char* name; std::function<void(const std::string&)> change; const char* problem; };
    const Case cases[] = {
        {"removed", [](const std::string& path) { ASSERT_EQ(std::remove(path.c_str()), 0); }, "not found"},
        {"damaged", [](const std::string& path) {
             std::string bytes = readAll(path);
             bytes[bytes.size() / 2] ^= 0x5A;
             std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
         }, "the file changed since it was loaded"},
        {"cut short", [](const std::string& path) {
             const std::string bytes = readAll(path);
             std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
         }, "the file changed since it was loaded"},
        {"another picture", [](const std::string& path) {
             const vq::Image next = gradient(9, 4);
             ASSERT_TRUE(vq::writePng(path, 9, 4, next.pixels.data(), 9 * 4));
         }, "the file changed since it was loaded"},
        {"a folder now", [](const std::string& path) {
             ASSERT_EQ(std::remove(path.c_str()), 0);
             ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
         }, "is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".png";
        writePicture(name, gradient(37, 11));
        vq::Texture* t = cache.add(name);
        t->releasePixels();
        c.change(dir + name);
        lines.clear();
        EXPECT_EQ(pixelsOf(t), vq::placeholderImage(37, 11).pixels);
        EXPECT_EQ(lines, (std::vector<std::string>{"texture: " + dir + name + ": cannot reload (" + c.problem + ")"}));
        EXPECT_TRUE(t->isPlaceholder());
        EXPECT_EQ(t->file(), "");
        t->releasePixels();  // nothing to reload from now: they stay
        EXPECT_TRUE(t->hasPixels());
        EXPECT_EQ(pixelsOf(t), vq::placeholderImage(37, 11).pixels);
        EXPECT_EQ(lines.size(), 1u);
    }
}

// Pictures made in memory, stand-ins and pictures replaced by setImage() have no file to come
// back from: they keep their pixels.
TEST_F(TextureTest, PicturesNotFromAFileKeepTheirPixels) {
    writePicture("a.png", gradient(4, 4));
    vq::Texture* replaced = cache.add("a.png");
    replaced->setImage(gradient(3, 3));
    vq::Texture* made = vq::Texture::create("made", gradient(5, 5));
    const struct { const char* what; vq::Texture* texture; vq::Image pixels; } cases[] = {
        {"handed to the cache", cache.add("memory", gradient(6, 2)), gradient(6, 2)},
        {"made in memory", made, gradient(5, 5)},
        {"a stand-in", cache.add("missing.png"), vq::placeholderImage()},
        {"replaced by setImage", replaced, gradient(3, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.texture->file(), "");
        c.texture->releasePixels();
        EXPECT_TRUE(c.texture->hasPixels());
        EXPECT_EQ(pixelsOf(c.texture), c.pixels.pixels);
    }
}

}  // namespace
