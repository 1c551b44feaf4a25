// Sound effects from WAV files: SDL's own WAV reader, then one conversion to the device's format,
// bounded so that a broken or hostile file costs a log line, not the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vq::detail {

// Bytes of one decoded frame: 16-bit stereo.
constexpr int kFrameBytes = 2 * static_cast<int>(sizeof(std::int16_t));

// Decodes the WAV file held in `bytes` into interleaved 16-bit stereo frames at `rate`. Empty,
// with the reason in `problem`, if SDL cannot read it, it holds no sound, or it would be too large.
std::vector<std::int16_t> decodeWav(const std::uint8_t* bytes, std::size_t size, int rate, std::string& problem);

}  // namespace vq::detail
