// Runs the built vq_wavgen into a fresh folder and measures what each sound must be: short, loud
// enough, never clipped, silent at both ends, and (for the cut and the click) with its energy where
// a phone's small speaker plays it; and the cut against the throw as the game mixes them.
#include <gtest/gtest.h>

#include "audio/effect_mixer.h"
#include "backends/sdl/wav_decode.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

constexpr double kRate = 44100;

struct Wav {
    std::vector<double> samples;  // -1..1
    int rate = 0, channels = 0, bits = 0;
};

uint32_t le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// The generator writes a 44-byte header: RIFF, one fmt chunk, one data chunk.
Wav readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wav w;
    if (b.size() < 44 || b.compare(0, 4, "RIFF") || b.compare(8, 4, "WAVE") || b.compare(36, 4, "data"))
        return w;
    w.channels = static_cast<int>(le(b, 22, 2));
    w.rate = static_cast<int>(le(b, 24, 4));
    w.bits = static_cast<int>(le(b, 34, 2));
    const size_t bytes = std::min<size_t>(le(b, 40, 4), b.size() - 44);
    for (size_t i = 0; i + 1 < bytes; i += 2)
        w.samples.push_back(static_cast<int16_t>(le(b, 44 + i, 2)) / 32768.0);
    return w;
}

double peak(const std::vector<double>& s, size_t from = 0, size_t to = SIZE_MAX) {
    double p = 0;
    for (size_t i = from; i < s.size() && i < to; ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

double rms(const std::vector<double>& s, size_t from = 0, size_t to = SIZE_MAX) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < s.size() && i < to; ++i, ++n) sum += s[i] * s[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

// Energy between lo and hi Hz of the samples [from, to) (radix-2 FFT, zero-padded), in the
// same units for any band of the same stretch.
double bandEnergy(const std::vector<double>& s, double lo, double hi, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, s.size());
    if (from >= to) return 0;
    size_t n = 1;
    while (n < to - from) n <<= 1;
    std::vector<std::complex<double>> a(n);
    for (size_t i = from; i < to; ++i) a[i - from] = s[i];
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> r = 1;
            for (size_t k = 0; k < len / 2; ++k, r *= w) {
                const auto u = a[i + k], v = a[i + k + len / 2] * r;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    double in = 0;
    for (size_t k = 1; k < n / 2; ++k) {
        const double f = static_cast<double>(k) * kRate / static_cast<double>(n);
        if (f >= lo && f < hi) in += std::norm(a[k]);
    }
    return in;
}

// Share of the whole signal's energy between lo and hi Hz.
double bandShare(const std::vector<double>& s, double lo, double hi) {
    const double all = bandEnergy(s, 0, kRate);
    return all > 0 ? bandEnergy(s, lo, hi) / all : 0;
}

double decibels(double energyRatio) { return 10 * std::log10(energyRatio); }

class WavgenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir("velquar-wavgen");
        const std::string cmd = std::string(VQ_WAVGEN_BIN) + " " + dir_->path();
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    static void TearDownTestSuite() { delete dir_; }
    static Wav load(const char* name) { return readWav(dir_->file(name)); }
    // The file as the game plays it: the engine's decoder, to stereo frames at the device's rate.
    static std::vector<int16_t> decoded(const char* name) {
        std::ifstream in(dir_->file(name), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string problem;
        std::vector<int16_t> frames =
            vq::detail::decodeWav(bytes.data(), bytes.size(), static_cast<int>(kRate), problem);
        EXPECT_FALSE(frames.empty()) << name << ": " << problem;
        return frames;
    }
    static testsupport::TempDir* dir_;
};
testsupport::TempDir* WavgenTest::dir_ = nullptr;

struct Expect {
    const char* file;
    double maxSeconds;
    double minPeak, maxPeak;
};

TEST_F(WavgenTest, EverySoundIsShortUnclippedAndSilentAtBothEnds) {
    const Expect cases[] = {
        {"fruitSlice.wav", 0.35, 0.85, 0.95},
        {"knifeThrow.wav", 0.35, 0.6, 0.9},
        {"btnClick.wav", 0.03, 0.3, 0.6},  // a tick, not a pop as loud as the game
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.file);
        const Wav w = load(c.file);
        ASSERT_EQ(w.rate, 44100);
        ASSERT_EQ(w.channels, 1);
        ASSERT_EQ(w.bits, 16);
        ASSERT_GT(w.samples.size(), 100u);
        EXPECT_LE(w.samples.size() / kRate, c.maxSeconds);
        const double p = peak(w.samples);
        EXPECT_GE(p, c.minPeak);
        EXPECT_LE(p, c.maxPeak);
        EXPECT_LT(p, 32767.0 / 32768.0);  // never at full scale
        EXPECT_EQ(w.samples.front(), 0.0);
        EXPECT_EQ(w.samples.back(), 0.0);
    }
}

TEST_F(WavgenTest, CutIsTheLoudestAndCarriesOnASmallSpeaker) {
    const Wav cut = load("fruitSlice.wav"), cutThrow = load("knifeThrow.wav");
    ASSERT_FALSE(cut.samples.empty());
    ASSERT_FALSE(cutThrow.samples.empty());
    // The rewarding sound is not quieter than the throw: neither its peak nor, over its first
    // 100 ms, its loudness.
    EXPECT_GE(peak(cut.samples), peak(cutThrow.samples));
    EXPECT_GE(rms(cut.samples, 0, static_cast<size_t>(0.1 * kRate)), rms(cutThrow.samples));
    // Most energy where phone speakers are loudest, little of it up in the hiss.
    EXPECT_GE(bandShare(cut.samples, 1000, 4000), 0.5);
    EXPECT_LE(bandShare(cut.samples, 8000, 22050), 0.1);
    // A body under the bite, not a hiss alone.
    EXPECT_GE(bandShare(cut.samples, 80, 500), 0.05);
    // A clear transient: the first 15 ms reach near the peak, and the sound has died to a tail by
    // its last quarter.
    const size_t ms15 = static_cast<size_t>(0.015 * kRate), n = cut.samples.size();
    EXPECT_GE(peak(cut.samples, 0, ms15), 0.8 * peak(cut.samples));
    EXPECT_LE(peak(cut.samples, n * 3 / 4), 0.3 * peak(cut.samples));
}

// The left channel of `frames` frames of the engine's mixer, the throw starting at frame 0 and,
// from `cutAt` on (if set), the cut, both as the game plays them (gain 1, centred).
std::vector<double> mixThrowAndCut(const std::vector<int16_t>& knifeThrow, const std::vector<int16_t>& cut,
                                   size_t frames, size_t cutAt, bool withCut) {
    vq::detail::EffectMixer mixer;
    std::vector<int16_t> out(frames * 2);
    mixer.play(knifeThrow.data(), knifeThrow.size() / 2, false, 1, 0);
    mixer.mix(out.data(), cutAt);
    if (withCut) mixer.play(cut.data(), cut.size() / 2, false, 1, 0);
    mixer.mix(out.data() + cutAt * 2, frames - cutAt);
    std::vector<double> left;
    for (size_t i = 0; i < frames; ++i) left.push_back(out[i * 2] / 32768.0);
    return left;
}

// The cut lands while the throw still sounds: in the tapping game about 67 ms after it (the knife
// reaches the lowest row), in the fruit wave anywhere from 50 to 120 ms. Mixed as the game mixes
// them, the 40 ms after the cut starts must hear the cut over the whoosh: much louder than the
// throw alone there, its bite well above the whoosh in the speaker's 1-4 kHz, a body below 500 Hz
// where the whoosh has next to nothing, and no sample held at the mixer's limit.
TEST_F(WavgenTest, CutStandsOutOverTheThrowInTheMix) {
    const std::vector<int16_t> knifeThrow = decoded("knifeThrow.wav"), cut = decoded("fruitSlice.wav");
    ASSERT_FALSE(knifeThrow.empty());
    ASSERT_FALSE(cut.empty());
    const size_t frames = static_cast<size_t>(0.5 * kRate), window = static_cast<size_t>(0.040 * kRate);
    for (const double cutMs : {50.0, 67.0, 85.0, 100.0, 120.0}) {
        SCOPED_TRACE(testing::Message() << "cut " << cutMs << " ms after the throw");
        const size_t at = static_cast<size_t>(cutMs / 1000 * kRate), end = at + window;
        const std::vector<double> alone = mixThrowAndCut(knifeThrow, cut, frames, at, false);
        const std::vector<double> both = mixThrowAndCut(knifeThrow, cut, frames, at, true);
        const double loud = decibels(std::pow(rms(both, at, end) / rms(alone, at, end), 2));
        const double bite = decibels(bandEnergy(both, 1000, 4000, at, end) / bandEnergy(alone, 1000, 4000, at, end));
        const double body = decibels(bandEnergy(both, 80, 500, at, end) / bandEnergy(alone, 80, 500, at, end));
        EXPECT_GE(loud, 10.0);
        EXPECT_GE(bite, 8.0);
        EXPECT_GE(body, 25.0);
        EXPECT_LT(peak(both), 32767.0 / 32768.0);
    }
}

TEST_F(WavgenTest, ClickIsACrispTick) {
    const Wav click = load("btnClick.wav");
    ASSERT_FALSE(click.samples.empty());
    // Crisp: its energy up in the speaker's bright range, not in a low thump.
    EXPECT_GE(bandShare(click.samples, 1500, 6000), 0.6);
    EXPECT_LE(bandShare(click.samples, 0, 800), 0.1);
    // Short: after 5 ms it has fallen well below its peak.
    const size_t ms5 = static_cast<size_t>(0.005 * kRate);
    EXPECT_LE(peak(click.samples, ms5), 0.5 * peak(click.samples));
}

}  // namespace
