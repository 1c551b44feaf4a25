// Mixes up to 32 playing effects into one buffer of 16-bit stereo frames. Pure: no device, no
// lock, no allocation; the owner calls it from the audio device's call-back and guards every
// other call with the device's lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vq::detail {

class EffectMixer {
public:
    static constexpr int kChannels = 32;
    // Gains are fixed point: kUnity is 1.
    static constexpr std::int32_t kUnity = 1 << 16;

    // Left and right gains of a pan in [-1, 1] (clamped): the far side fades linearly to nothing
    // while the near side stays whole, so the centre plays both at full level.
    struct Sides {
        float left, right;
    };
    static Sides panSides(float pan);

    // Starts an effect on the first free channel. `frames` points to `count` interleaved stereo
    // frames, which must stay in place until the channel is free again (stopAll, or the end of a
    // one-shot effect). gain is clamped to [0, 1] and goes on top of the effects volume. Returns
    // the channel, or -1 if every channel is busy (the effect is dropped) or there is nothing to
    // play.
    int play(const std::int16_t* frames, std::size_t count, bool loop, float gain, float pan);
    // The effects volume, clamped to [0, 1]; effects already playing take it at once.
    void setVolume(float volume);
    void stopAll();
    int busyChannels() const;
    bool busy(int channel) const;

    // Writes `count` stereo frames into `out`: the sum of the playing channels, held at the 16-bit
    // limits. A one-shot effect that ends frees its channel; a looping one starts over.
    void mix(std::int16_t* out, std::size_t count);

private:
    struct Channel {
        const std::int16_t* frames = nullptr;  // null when the channel is free
        std::size_t count = 0;
        std::size_t position = 0;
        bool loop = false;
        float gain = 1;
        Sides sides{1, 1};
        std::int32_t left = kUnity, right = kUnity;  // gain x volume x side, fixed point
    };
    void applyGains(Channel& channel) const;
    void mixChannel(Channel& channel, std::int32_t* sum, std::size_t count);

    // Frames summed at a time: the sums need 32 bits, so they go through a block of fixed size.
    static constexpr std::size_t kBlock = 256;

    std::array<Channel, kChannels> channels_{};
    std::array<std::int32_t, kBlock * 2> sum_{};
    float volume_ = 1;
};

}  // namespace vq::detail
