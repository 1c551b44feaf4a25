/*
 * Adds up the playing channels in 32-bit sums, block by block, and cuts the result to 16 bits only
 * at the end. play() fills a free channel and works out its fixed-point gains, which setVolume()
 * renews for the channels in use; mixing then needs integer arithmetic only. A null frames pointer
 * marks a channel as free, and the end of a one-shot effect or stopAll() brings it back to that
 * state.
 */
#include "audio/effect_mixer.h"

#include <algorithm>
#include <cmath>

namespace vq::detail {

namespace {
std::int16_t saturate(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX));
}

// (sample x gain) in fixed point, cut toward zero so that a sound and its negative mix alike.
std::int32_t scaled(std::int16_t sample, std::int32_t gain) {
    // Division cuts toward zero where a shift would round down: at half gain 3 gives 1 and -3
    // gives -1, not -2.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(sample) * gain / EffectMixer::kUnity);
}
}  // namespace

EffectMixer::Sides EffectMixer::panSides(float pan) {
    const float p = std::clamp(pan, -1.0f, 1.0f);
    return {p > 0 ? 1 - p : 1, p < 0 ? 1 + p : 1};
}

void EffectMixer::applyGains(Channel& channel) const {
    // Products only (no sum), so no fused multiply-add can make the two CPUs differ.
    const float level = channel.gain * volume_ * static_cast<float>(kUnity);
    channel.left = static_cast<std::int32_t>(std::lround(level * channel.sides.left));
    channel.right = static_cast<std::int32_t>(std::lround(level * channel.sides.right));
}

int EffectMixer::play(const std::int16_t* frames, std::size_t count, bool loop, float gain, float pan) {
    if (!frames || count == 0) return -1;
    for (int ch = 0; ch < kChannels; ++ch) {
        Channel& c = channels_[static_cast<std::size_t>(ch)];
        if (c.frames) continue;
        c = Channel{frames, count, 0, loop, std::clamp(gain, 0.0f, 1.0f), panSides(pan)};
        applyGains(c);
        return ch;
    }
    return -1;
}

// The channel keeps its own gain apart from the volume, so going to 0 and back loses nothing.
void EffectMixer::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    for (Channel& c : channels_)
        if (c.frames) applyGains(c);
}

void EffectMixer::stopAll() {
    for (Channel& c : channels_) c = Channel{};
}

int EffectMixer::busyChannels() const {
    return static_cast<int>(std::count_if(channels_.begin(), channels_.end(),
                                          [](const Channel& c) { return c.frames != nullptr; }));
}

bool EffectMixer::busy(int channel) const {
    return channel >= 0 && channel < kChannels && channels_[static_cast<std::size_t>(channel)].frames;
}

// Goes round once per stretch up to the end of the effect. A looping effect of 100 frames at
// position 90 fills a block of 256 with runs of 10, 100, 100 and 46.
void EffectMixer::mixChannel(Channel& c, std::int32_t* sum, std::size_t count) {
    std::size_t done = 0;
    while (done < count && c.frames) {
        const std::size_t run = std::min(count - done, c.count - c.position);
        const std::int16_t* in = c.frames + c.position * 2;
        std::int32_t* to = sum + done * 2;
        for (std::size_t i = 0; i < run; ++i) {
            to[i * 2] += scaled(in[i * 2], c.left);
            to[i * 2 + 1] += scaled(in[i * 2 + 1], c.right);
        }
        done += run;
        c.position += run;
        if (c.position == c.count) {
            if (c.loop) {
                c.position = 0;
            } else {
                // Clears frames too, which ends the loop and leaves the rest of the block without
                // this channel.
                c = Channel{};
            }
        }
    }
}

void EffectMixer::mix(std::int16_t* out, std::size_t count) {
    while (count > 0) {
        const std::size_t block = std::min(count, kBlock);
        std::fill_n(sum_.begin(), block * 2, 0);
        for (Channel& c : channels_)
            if (c.frames) mixChannel(c, sum_.data(), block);
        // Limiting waits until all channels are in, so loud sounds of opposite sign can still
        // cancel out. 32 full-scale channels reach about a million, far within 32 bits.
        for (std::size_t i = 0; i < block * 2; ++i) out[i] = saturate(sum_[i]);
        out += block * 2;
        count -= block;
    }
}

}  // namespace vq::detail
