/*
 * Checks a software mixer that sums stereo 16-bit effects from up to 32 channels into one output
 * buffer. A test builds interleaved left and right samples, starts them with play(), which returns
 * the channel taken or -1, and pulls the result out through mixed(). Playback moves on only as
 * frames are mixed, so the number and size of the mixed() calls decide where each effect stands.
 * Gain and pan are given per effect at play(), while the volume belongs to the whole mixer.
 */
#include "audio/effect_mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using vq::detail::EffectMixer;

// `count` stereo frames, every one `left`, `right`.
std::vector<std::int16_t> constant(std::size_t count, std::int16_t left, std::int16_t right) {
    std::vector<std::int16_t> frames;
    for (std::size_t i = 0; i < count; ++i) {
        frames.push_back(left);
        frames.push_back(right);
    }
    return frames;
}

// Frames 1, 2, 3, ... on the left and their negatives on the right.
std::vector<std::int16_t> ramp(std::size_t count) {
    // The sample value doubles as the frame number counted from 1, so an expected list shows which
    // frame was read, and a swap of left and right shows up as a wrong sign.
    std::vector<std::int16_t> frames;
    for (std::size_t i = 1; i <= count; ++i) {
        frames.push_back(static_cast<std::int16_t>(i));
        frames.push_back(static_cast<std::int16_t>(-static_cast<int>(i)));
    }
    return frames;
}

// Advances the mixer by `count` frames. The result is interleaved: frame i sits at 2 * i and 2 * i
// + 1, which is why the buffer holds twice as many samples as frames.
std::vector<std::int16_t> mixed(EffectMixer& mixer, std::size_t count) {
    std::vector<std::int16_t> out(count * 2, 12345);  // every frame must be written
    mixer.mix(out.data(), count);
    return out;
}

struct LevelCase {
    const char* name;
    std::int16_t left, right;  // every frame of the effect
    int copies;                // playing at once
    float gain, pan, volume;
    std::int16_t wantLeft, wantRight;
};

TEST(EffectMixerTest, LevelsFollowGainVolumePanAndHoldAtTheLimits) {
    const LevelCase cases[] = {
        {"whole", 10000, -10000, 1, 1, 0, 1, 10000, -10000},
        {"half gain", 10000, -10000, 1, 0.5f, 0, 1, 5000, -5000},
        {"gain times volume", 10000, 10000, 1, 0.5f, 0, 0.5f, 2500, 2500},
        {"silent volume", 10000, 10000, 1, 1, 0, 0, 0, 0},
        {"gain clamped to 1", 10000, 10000, 1, 3, 0, 1, 10000, 10000},
        {"left only", 10000, 10000, 1, 1, -1, 1, 10000, 0},
        {"right only", 10000, 10000, 1, 1, 1, 1, 0, 10000},
        {"half right: the left fades", 10000, 10000, 1, 1, 0.5f, 1, 5000, 10000},
        {"quarter left: the right fades", 10000, 10000, 1, 1, -0.25f, 1, 10000, 7500},
        {"pan clamped", 10000, 10000, 1, 1, 4, 1, 0, 10000},
        {"overlapping copies add", 3000, -3000, 3, 1, 0, 1, 9000, -9000},
        {"held at the top", 30000, 30000, 3, 1, 0, 1, 32767, 32767},
        {"held at the bottom", -30000, -30000, 3, 1, 0, 1, -32768, -32768},
        {"full scale stays", 32767, -32768, 1, 1, 0, 1, 32767, -32768},
        {"a negative sample scales like a positive one", -10001, 10001, 1, 0.5f, 0, 1, -5000, 5000},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new mixer for each row, so that neither the volume nor a busy channel carries over
        // from the row before.
        EffectMixer mixer;
        mixer.setVolume(c.volume);
        const auto sound = constant(64, c.left, c.right);
        for (int i = 0; i < c.copies; ++i) ASSERT_GE(mixer.play(sound.data(), 64, false, c.gain, c.pan), 0);
        const auto out = mixed(mixer, 64);
        for (std::size_t i = 0; i < out.size(); i += 2) {
            ASSERT_EQ(out[i], c.wantLeft) << "frame " << i / 2;
            ASSERT_EQ(out[i + 1], c.wantRight) << "frame " << i / 2;
        }
    }
}

// Pan only lowers the far side, to 1 - |p|; at the centre both sides stay at full level. The near
// side is compared exactly, while the far side gets a float tolerance because the subtraction may
// round.
TEST(EffectMixerTest, PanLawKeepsTheNearSideWhole) {
    const EffectMixer::Sides centre = EffectMixer::panSides(0);
    EXPECT_EQ(centre.left, 1.0f);
    EXPECT_EQ(centre.right, 1.0f);
    for (float p : {0.1f, 0.5f, 0.9f}) {
        EXPECT_EQ(EffectMixer::panSides(p).right, 1.0f);
        EXPECT_FLOAT_EQ(EffectMixer::panSides(p).left, 1 - p);
        EXPECT_EQ(EffectMixer::panSides(-p).left, 1.0f);
        EXPECT_FLOAT_EQ(EffectMixer::panSides(-p).right, 1 - p);
    }
}

// Five frames are asked of a three-frame effect, so the last two must be silence. The channel is
// free as soon as that call returns, without a further mix.
TEST(EffectMixerTest, OneShotEndsMidBufferAndFreesItsChannel) {
    EffectMixer mixer;
    const auto sound = ramp(3);
    ASSERT_EQ(mixer.play(sound.data(), 3, false, 1, 0), 0);
    EXPECT_EQ(mixed(mixer, 5), (std::vector<std::int16_t>{1, -1, 2, -2, 3, -3, 0, 0, 0, 0}));
    EXPECT_FALSE(mixer.busy(0));
    EXPECT_EQ(mixer.busyChannels(), 0);
    EXPECT_EQ(mixed(mixer, 2), (std::vector<std::int16_t>{0, 0, 0, 0}));
    EXPECT_EQ(mixer.play(sound.data(), 3, false, 1, 0), 0);  // the freed channel is taken again
}

// Eight frames are two full rounds of three plus two more, which leaves the effect at its third
// frame. The next call must therefore start with 3 and wrap to 1 inside the buffer.
TEST(EffectMixerTest, LoopingEffectWrapsUntilStopped) {
    EffectMixer mixer;
    const auto sound = ramp(3);
    ASSERT_EQ(mixer.play(sound.data(), 3, true, 1, 0), 0);
    EXPECT_EQ(mixed(mixer, 8), (std::vector<std::int16_t>{1, -1, 2, -2, 3, -3, 1, -1, 2, -2, 3, -3, 1, -1, 2, -2}));
    EXPECT_EQ(mixed(mixer, 2), (std::vector<std::int16_t>{3, -3, 1, -1}));  // on where it was
    EXPECT_TRUE(mixer.busy(0));
    mixer.stopAll();
    EXPECT_EQ(mixer.busyChannels(), 0);
    EXPECT_EQ(mixed(mixer, 2), (std::vector<std::int16_t>{0, 0, 0, 0}));
}

// The sums go through a block of fixed size: an effect longer than a block, mixed in one long
// call or in odd small ones, comes out the same, frame for frame.
TEST(EffectMixerTest, LongCallsAndShortCallsMixAlike) {
    const auto a = ramp(700), b = ramp(300);
    auto play = [&](EffectMixer& m) {
        m.play(a.data(), 700, false, 1, 0);
        m.play(b.data(), 300, true, 0.5f, 0.5f);
    };
    EffectMixer once, pieces;
    play(once);
    play(pieces);
    const auto whole = mixed(once, 1000);
    std::vector<std::int16_t> joined;
    for (std::size_t done = 0; done < 1000;) {
        // 37 does not divide 1000: 27 calls give 999 frames and the last gives one. The call
        // borders thus fall at shifting places in both effects and in b's loop.
        const std::size_t n = std::min<std::size_t>(37, 1000 - done);
        const auto part = mixed(pieces, n);
        joined.insert(joined.end(), part.begin(), part.end());
        done += n;
    }
    EXPECT_EQ(joined, whole);
    // b plays at half gain, its left side halved again by the pan; parts of a sample are cut.
    EXPECT_EQ(whole[699 * 2], 700 + 25);      // a's last frame over b's hundredth, looped once
    EXPECT_EQ(whole[699 * 2 + 1], -700 - 50);
    EXPECT_EQ(whole[700 * 2], 25);            // a has ended, b goes on: 101 / 4
    EXPECT_EQ(whole[700 * 2 + 1], -50);       // -101 / 2
}

// Channels are handed out from 0 upwards, and a full mixer refuses the new effect instead of
// cutting off a playing one. Looping keeps all channels busy. The sum of 32 * 100 = 3200 proves
// that the refused effect is not heard.
TEST(EffectMixerTest, ThirtyThirdEffectIsDroppedWhileEveryChannelIsBusy) {
    EffectMixer mixer;
    const auto sound = constant(10, 100, 100);
    for (int i = 0; i < EffectMixer::kChannels; ++i) ASSERT_EQ(mixer.play(sound.data(), 10, true, 1, 0), i);
    EXPECT_EQ(mixer.play(sound.data(), 10, false, 1, 0), -1);
    EXPECT_EQ(mixer.busyChannels(), 32);
    EXPECT_EQ(mixed(mixer, 1), (std::vector<std::int16_t>{3200, 3200}));  // the 32, not 33
    mixer.stopAll();
    EXPECT_EQ(mixer.play(sound.data(), 10, false, 1, 0), 0);
}

// Volume is applied while mixing, not fixed at play(). The same effect gives 8000 * 0.5 = 4000 at
// first and 8000 * 0.5 * 0.25 = 1000 after the change; the right side stays 0 because of the pan.
TEST(EffectMixerTest, VolumeReachesEffectsAlreadyPlaying) {
    EffectMixer mixer;
    const auto sound = constant(100, 8000, 8000);
    mixer.play(sound.data(), 100, false, 0.5f, -1);
    EXPECT_EQ(mixed(mixer, 1), (std::vector<std::int16_t>{4000, 0}));
    mixer.setVolume(0.25f);
    EXPECT_EQ(mixed(mixer, 1), (std::vector<std::int16_t>{1000, 0}));
    mixer.setVolume(-1);  // clamped
    EXPECT_EQ(mixed(mixer, 1), (std::vector<std::int16_t>{0, 0}));
}

// An empty effect is refused even with looping on, where there would be no frame to wrap to. Both
// refusals happen without marking a channel busy.
TEST(EffectMixerTest, NothingToPlayTakesNoChannel) {
    EffectMixer mixer;
    const auto sound = ramp(4);
    EXPECT_EQ(mixer.play(sound.data(), 0, true, 1, 0), -1);
    EXPECT_EQ(mixer.play(nullptr, 4, false, 1, 0), -1);
    EXPECT_EQ(mixer.busyChannels(), 0);
}

}  // namespace
