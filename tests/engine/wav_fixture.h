// WAV files made in a test: PCM samples around a header that may lie about its data's length.
#pragma once

#include <cstdint>
#include <string>

namespace vq::test {

inline void put16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
inline void put32(std::string& s, std::uint32_t v) {
    put16(s, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(s, static_cast<std::uint16_t>(v >> 16));
}

// A PCM WAV file around `data` (whole frames of `channels` x `bits`); `claimed` replaces the
// data chunk's length when a test lies about it.
inline std::string wavBytes(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, const std::string& data,
                            std::uint32_t claimed = 0) {
    const std::uint16_t frameBytes = static_cast<std::uint16_t>(channels * bits / 8);
    std::string wav = "RIFF";
    put32(wav, 36 + static_cast<std::uint32_t>(data.size()));
    wav += "WAVEfmt ";
    put32(wav, 16);
    put16(wav, 1);  // PCM
    put16(wav, channels);
    put32(wav, rate);
    put32(wav, rate * frameBytes);  // bytes per second
    put16(wav, frameBytes);
    put16(wav, bits);
    wav += "data";
    put32(wav, claimed ? claimed : static_cast<std::uint32_t>(data.size()));
    return wav + data;
}

}  // namespace vq::test
