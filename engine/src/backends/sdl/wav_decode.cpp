#include "backends/sdl/wav_decode.h"

#include <SDL.h>

#include <cstring>

namespace vq::detail {

namespace {

// The most an effect may take once converted: a few seconds of sound are a few hundred KB, so
// anything near this is a broken or hostile file, not an effect.
constexpr double kMaxDecodedBytes = 16.0 * 1024 * 1024;
// SDL converts in place, in a buffer a few times the input's size.
constexpr double kMaxConversionBytes = 4 * kMaxDecodedBytes;

std::uint32_t read32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// SDL's reader allocates the length a chunk claims before it reads it, so a file of a few bytes
// claiming gigabytes would take them. `bounded` is filled with a copy whose chunks claim no more
// than the file holds (a chunk cut short is read as what is there, as SDL reads it anyway);
// false if no chunk claims too much (or it is no WAV file, which SDL refuses by itself). SDL also
// takes a file without its RIFF header, starting at "WAVE".
bool boundChunks(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>& bounded) {
    std::size_t first = 0;
    if (size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0) first = 12;
    else if (size >= 4 && std::memcmp(bytes, "WAVE", 4) == 0) first = 4;
    else return false;
    for (std::size_t at = first; at + 8 <= size;) {
        const std::size_t room = size - at - 8;
        const std::uint32_t claimed = read32(bytes + at + 4);
        if (claimed > room) {
            bounded.assign(bytes, bytes + size);
            const auto held = static_cast<std::uint32_t>(room);
            for (std::size_t i = 0; i < 4; ++i) bounded[at + 4 + i] = static_cast<std::uint8_t>(held >> (8 * i));
            return true;
        }
        at += 8 + claimed + (claimed & 1);  // chunks are padded to an even length
    }
    return false;
}

}  // namespace

std::vector<std::int16_t> decodeWav(const std::uint8_t* bytes, std::size_t byteCount, int rate, std::string& problem) {
    std::vector<std::int16_t> frames;
    if (byteCount == 0) {
        problem = "empty file";
        return frames;
    }
    if (static_cast<double>(byteCount) > kMaxConversionBytes) {  // SDL copies its samples whole
        char text[96];
        SDL_snprintf(text, sizeof text, "too large (%.1f MB, at most 64 MB)",
                     static_cast<double>(byteCount) / (1024 * 1024));
        problem = text;
        return frames;
    }
    std::vector<std::uint8_t> bounded;
    if (boundChunks(bytes, byteCount, bounded)) bytes = bounded.data();
    SDL_RWops* rw = SDL_RWFromConstMem(bytes, static_cast<int>(byteCount));
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &data, &length)) {
        problem = SDL_GetError();
        return frames;
    }
    const int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    const double inFrames = frameBytes > 0 ? static_cast<double>(length / static_cast<Uint32>(frameBytes)) : 0;
    const double outBytes = spec.freq > 0 ? inFrames * rate / spec.freq * kFrameBytes : 0;
    const auto whole = static_cast<Uint32>(inFrames) * static_cast<Uint32>(frameBytes);  // no part frame
    SDL_AudioCVT cvt{};
    if (inFrames < 1 || outBytes < kFrameBytes) {
        problem = "no sound in it";
    } else if (outBytes > kMaxDecodedBytes) {
        char size[96];
        SDL_snprintf(size, sizeof size, "too long (%.1f MB once decoded, at most 16 MB)", outBytes / (1024 * 1024));
        problem = size;
    } else if (spec.format == AUDIO_S16SYS && spec.freq == rate && spec.channels <= 2) {
        // Already the device's samples: copied as they are. SDL's converter goes through floats,
        // and its x86 and ARM paths round them back differently (16000 comes back as 15999 on ARM).
        const auto count = static_cast<std::size_t>(inFrames);
        frames.resize(count * 2);
        if (spec.channels == 2) {
            SDL_memcpy(frames.data(), data, count * kFrameBytes);
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                std::int16_t sample;
                SDL_memcpy(&sample, data + i * sizeof sample, sizeof sample);
                frames[i * 2] = frames[i * 2 + 1] = sample;
            }
        }
    } else if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 2, rate) < 0) {
        problem = SDL_GetError();
    } else if (static_cast<double>(whole) * cvt.len_mult > kMaxConversionBytes) {
        problem = "too large to convert";
    } else {
        // Converted in place: the buffer holds the input, and room for every step of the way.
        // (SDL's audio streams lose the end of a resampled effect put in whole, its CVT does not.)
        const std::size_t room = static_cast<std::size_t>(whole) * static_cast<std::size_t>(cvt.len_mult);
        frames.resize((room + 1) / 2);
        SDL_memcpy(frames.data(), data, whole);
        cvt.buf = reinterpret_cast<Uint8*>(frames.data());
        cvt.len = static_cast<int>(whole);
        if (SDL_ConvertAudio(&cvt) != 0) {
            problem = SDL_GetError();
            frames.clear();
        } else if (cvt.len_cvt < kFrameBytes) {
            problem = "no sound in it";
            frames.clear();
        } else {
            frames.resize(static_cast<std::size_t>(cvt.len_cvt / kFrameBytes) * 2);
        }
    }
    SDL_FreeWAV(data);
    frames.shrink_to_fit();
    return frames;
}

}  // namespace vq::detail
