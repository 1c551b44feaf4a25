#include "backends/sdl/wav_decode.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wav_fixture.h"

namespace {

using vq::test::put16;
using vq::test::put32;
using vq::test::wavBytes;

// The largest block SDL asks for while the observer is installed.
std::size_t largestBlock = 0;

// Sees SDL's allocations through its own memory functions, made by the C library as before.
class SdlAllocations {
public:
    SdlAllocations() {
        SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
        largestBlock = 0;
        SDL_SetMemoryFunctions(
            [](std::size_t n) { return note(n), std::malloc(n); },
            [](std::size_t count, std::size_t n) { return note(count * n), std::calloc(count, n); },
            [](void* p, std::size_t n) { return note(n), std::realloc(p, n); }, [](void* p) { std::free(p); });
    }
    ~SdlAllocations() { SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_); }

private:
    static void note(std::size_t n) { largestBlock = std::max(largestBlock, n); }
    SDL_malloc_func malloc_;
    SDL_calloc_func calloc_;
    SDL_realloc_func realloc_;
    SDL_free_func free_;
};

std::string stereoFrames(int count) {
    std::string data;
    for (int i = 0; i < count; ++i) {
        put16(data, 9000);
        put16(data, static_cast<std::uint16_t>(-9000));
    }
    return data;
}

// A chunk that claims far more than the file holds is read as what the file holds: its length
// sizes no memory. (SDL's reader allocates a chunk's claimed length before it reads.)
TEST(WavDecode, AChunkClaimingMoreThanTheFileHoldsSizesNoMemory) {
    const std::string data = stereoFrames(100);
    struct Case {
        const char* what;
        std::string wav;
        std::size_t frames;  // decoded, 0: refused
    };
    std::string fmtClaim = wavBytes(44100, 2, 16, data);
    fmtClaim.replace(16, 4, std::string("\xF0\xFF\xFF\x7F", 4));  // the fmt chunk's length
    std::string listFirst = "RIFF";
    put32(listFirst, 0);
    listFirst += "WAVELIST";
    put32(listFirst, 0x7FFFFFF0u);
    listFirst += "INFO";
    const Case cases[] = {
        {"the data chunk claims 2 GB", wavBytes(44100, 2, 16, data, 0x80000000u), 100},
        {"the data chunk claims 4 GB", wavBytes(44100, 2, 16, data, 0xFFFFFFF0u), 100},
        {"no RIFF header (SDL starts at WAVE), the data chunk claims 1 GB",
         wavBytes(44100, 2, 16, data, 0x40000000u).substr(8), 100},
        {"the fmt chunk claims 2 GB", fmtClaim, 0},
        {"a LIST chunk before fmt claims 2 GB", listFirst, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string problem;
        std::vector<std::int16_t> frames;
        {
            SdlAllocations seen;
            frames = vq::detail::decodeWav(reinterpret_cast<const std::uint8_t*>(c.wav.data()), c.wav.size(), 44100,
                                           problem);
        }
        EXPECT_LT(largestBlock, std::size_t{64} * 1024);
        EXPECT_EQ(frames.size(), c.frames * 2) << problem;
        if (c.frames == 0) {
            EXPECT_FALSE(problem.empty());
        } else if (!frames.empty()) {
            EXPECT_EQ(frames[1], -9000);
        }
    }
}

}  // namespace
