// The WAV decoder on any bytes, at the device rates a phone or a desktop gives: whole stereo
// frames within the size bound, or a refusal with a reason, never a crash or an unbounded
// allocation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "backends/sdl/wav_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The last byte (a sample, in most files) picks the rate, so that conversions to every rate
    // get explored without breaking the header.
    static const int kRates[] = {44100, 48000, 22050, 8000};
    const int rate = size > 0 ? kRates[data[size - 1] % 4] : 44100;
    std::string problem;
    const auto frames = vq::detail::decodeWav(data, size, rate, problem);
    if (frames.empty()) {
        if (problem.empty()) std::abort();
        return 0;
    }
    if (frames.size() % 2 != 0 || frames.size() * sizeof(std::int16_t) > 16u * 1024 * 1024) std::abort();
    return 0;
}
