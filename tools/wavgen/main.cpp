// vq_wavgen: synthesises the game's three sound effects into 16-bit mono WAV files.
// Runs at build time; the output depends only on this source (fixed-seed noise),
// so every build writes byte-identical files.
//
// Usage: vq_wavgen OUT_DIR            writes fruitSlice.wav, knifeThrow.wav, btnClick.wav
//        vq_wavgen OUT_DIR NAME...     writes only the named files

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// The cut's body (see fruitSlice) and the throw's shape (see knifeThrow).
constexpr double kThud = 0.5, kThudDrive = 2.5, kThudDecay = 0.025, kPuff = 1.5;
constexpr double kThrowPeak = 0.024, kThrowTail = 0.14;

// xorshift64*: tiny, fast and the same on every platform; std::random engines'
// distributions are not portable across standard libraries.
class Noise {
public:
    explicit Noise(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    // Uniform in [-1, 1).
    double next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        uint64_t r = state_ * 0x2545F4914F6CDD1Dull;
        return static_cast<double>(r >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }
    // Uniform in [lo, hi).
    double range(double lo, double hi) { return lo + (hi - lo) * (next() + 1.0) * 0.5; }

private:
    uint64_t state_;
};

// Chamberlin state-variable filter; cutoff may change every sample for sweeps.
class Svf {
public:
    struct Out {
        double low, band, high;
    };
    Out step(double in, double cutoffHz, double q) {
        double f = 2.0 * std::sin(kPi * std::min(cutoffHz, kRate / 6.0) / kRate);
        double damp = 1.0 / q;
        low_ += f * band_;
        double high = in - low_ - damp * band_;
        band_ += f * high;
        return {low_, band_, high};
    }

private:
    double low_ = 0.0, band_ = 0.0;
};

using Samples = std::vector<double>;

Samples silence(double seconds) { return Samples(static_cast<size_t>(seconds * kRate), 0.0); }

// Exponential glide from a to b over [0, 1].
double glide(double a, double b, double x) { return a * std::pow(b / a, std::clamp(x, 0.0, 1.0)); }

// Scales to the given peak and fades both ends so no edge clicks.
void finish(Samples& s, double peak, double fadeInSec, double fadeOutSec) {
    double max = 0.0;
    for (double v : s) max = std::max(max, std::fabs(v));
    if (max > 0.0)
        for (double& v : s) v *= peak / max;
    size_t in = static_cast<size_t>(fadeInSec * kRate), out = static_cast<size_t>(fadeOutSec * kRate);
    for (size_t i = 0; i < in && i < s.size(); ++i) s[i] *= static_cast<double>(i) / in;
    for (size_t i = 0; i < out && i < s.size(); ++i) s[s.size() - 1 - i] *= static_cast<double>(i) / out;
}

// A juicy cut, built to carry on a phone's small speaker (most of it at 1-4 kHz):
// - the bite: a 3 ms snap of noise ringing at 2.8 kHz, the loudest moment, so the cut lands at once;
// - the body: a short thud under the bite, a sine falling from 240 to 110 Hz, driven into a soft
//   clip so its overtones (up to about 800 Hz) still reach a speaker that plays no bass, and a
//   puff of low noise: the blade meeting flesh, which the throw's whoosh has nothing of;
// - the crunch: sparse crackles thinning out over 60 ms, each one a short ring at 2-3.5 kHz;
// - the slice: a swish whose band falls from 4.2 to 1.4 kHz over 90 ms;
// - the juice: wobbling band-passed noise around 1.2 kHz and a few rising wet blips.
Samples fruitSlice() {
    Samples s = silence(0.30);
    Noise noise(0x5EED0001), crackles(0x5EED0011);
    Svf bite, crunchLo, crunchHi, swish, juice, top, thump;
    double thudPhase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double n = noise.next();
        double bi = bite.step(n, 2800.0, 2.0).band * std::min(1.0, t / 0.0003) * std::exp(-t / 0.003);
        thudPhase += 2.0 * kPi * glide(240.0, 110.0, t / 0.05) / kRate;
        double thudEnv = std::min(1.0, t / 0.001) * std::exp(-t / kThudDecay);
        double th = std::tanh(kThudDrive * std::sin(thudPhase)) * thudEnv +
                    kPuff * thump.step(n, 350.0, 0.9).low * std::exp(-t / 0.008);
        // A crackle fires with a probability that falls over time; its size is random too.
        double chance = 0.06 * std::exp(-t / 0.03);
        double imp = crackles.range(0.0, 1.0) < chance ? crackles.next() : 0.0;
        double cr = crunchLo.step(imp, 2100.0, 6.0).band + crunchHi.step(imp, 3400.0, 6.0).band;
        double swishEnv = std::min(1.0, t / 0.001) * std::exp(-t / 0.035);
        double sw = swish.step(n, glide(4200.0, 1400.0, t / 0.09), 1.6).band * swishEnv;
        double jt = t - 0.015;
        double juiceEnv = jt < 0 ? 0.0 : std::min(1.0, jt / 0.01) * std::exp(-jt / 0.06);
        double centre = 1200.0 + 350.0 * std::sin(2.0 * kPi * 31.0 * t);
        double ju = juice.step(n, centre, 5.0).band * juiceEnv;
        // The band-passes' skirts still leak hiss: a gentle low-pass at 6 kHz takes it off.
        s[i] = top.step(0.6 * bi + 2.2 * cr + 1.2 * sw + 1.6 * ju + kThud * th, 6000.0, 0.7).low;
    }
    // Wet blips: short sine chirps that rise in pitch as they die, up where the speaker plays them.
    struct Blip {
        double at, f0, len, gain;
    };
    const Blip blips[] = {{0.020, 1100, 0.030, 0.30}, {0.045, 1500, 0.025, 0.22},
                          {0.075, 1250, 0.030, 0.20}, {0.110, 1800, 0.020, 0.14},
                          {0.150, 1400, 0.025, 0.10}};
    for (const Blip& b : blips) {
        size_t start = static_cast<size_t>(b.at * kRate);
        double phase = 0.0;
        for (size_t k = 0; k < static_cast<size_t>(b.len * kRate) && start + k < s.size(); ++k) {
            double x = static_cast<double>(k) / (b.len * kRate);
            phase += 2.0 * kPi * b.f0 * (1.0 + 0.9 * x * x) / kRate;
            double env = std::min(1.0, x / 0.08) * std::pow(1.0 - x, 2.0);
            s[start + k] += b.gain * env * std::sin(phase);
        }
    }
    finish(s, 0.9, 0.0003, 0.03);
    return s;
}

// A whoosh: band-passed noise for a knife thrown away from the ear. A fast swell whose centre
// rises to 2.6 kHz, at its loudest 20 ms in, then a faint tail that falls in pitch as it recedes.
// It is loud only before the knife can reach a fruit: a cut 50 ms or more after the throw lands
// on the quiet, darker tail and is heard over it.
Samples knifeThrow() {
    Samples s = silence(0.30);
    Noise noise(0x5EED0002);
    Svf band, band2;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double rise = t / kThrowPeak;
        double swell = std::pow(rise * std::exp(1.0 - rise), 2.0);
        double tail = kThrowTail * std::min(1.0, t / 0.01) * std::exp(-t / 0.09);
        double env = swell + tail;
        double centre = t < kThrowPeak ? glide(800.0, 2600.0, rise) : glide(2600.0, 600.0, (t - kThrowPeak) / 0.12);
        double n = noise.next();
        // Two cascaded band-passes make the band narrow enough to hear as a pitch.
        double a = band.step(n, centre, 2.2).band;
        double b = band2.step(a, centre, 2.2).band;
        s[i] = b * env;
    }
    finish(s, 0.8, 0.002, 0.02);
    return s;
}

// A crisp tick: a 3 kHz ping gone in a few milliseconds over an even shorter snap of bright
// noise. Quieter than the game's sounds: it answers a finger, it does not compete.
Samples btnClick() {
    Samples s = silence(0.020);
    Noise noise(0x5EED0003);
    Svf snap;
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        phase += 2.0 * kPi * glide(3200.0, 2500.0, t / 0.01) / kRate;
        double ping = std::sin(phase) * std::min(1.0, t / 0.0002) * std::exp(-t / 0.0018);
        double tick = snap.step(noise.next(), 4500.0, 1.2).band * std::exp(-t / 0.0006);
        s[i] = ping + 0.6 * tick;
    }
    finish(s, 0.5, 0.0002, 0.004);
    return s;
}

void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// RIFF/WAVE, one fmt chunk (PCM, mono, 16 bit) and one data chunk; written
// byte by byte so the file is little-endian on any host.
bool writeWav(const std::string& path, const Samples& samples) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    put32(out, 36 + dataBytes);
    out += "WAVE";
    out += "fmt ";
    put32(out, 16);         // fmt chunk size
    put16(out, 1);          // PCM
    put16(out, 1);          // channels
    put32(out, kRate);      // sample rate
    put32(out, kRate * 2);  // byte rate
    put16(out, 2);          // block align
    put16(out, 16);         // bits per sample
    out += "data";
    put32(out, dataBytes);
    for (double v : samples) {
        long q = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        put16(out, static_cast<uint16_t>(static_cast<int16_t>(q)));
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "vq_wavgen: %s: cannot open for writing\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) std::fprintf(stderr, "vq_wavgen: %s: write failed\n", path.c_str());
    return ok;
}

struct Sound {
    const char* file;
    Samples (*make)();
};
const Sound kSounds[] = {
    {"fruitSlice.wav", fruitSlice},
    {"knifeThrow.wav", knifeThrow},
    {"btnClick.wav", btnClick},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vq_wavgen OUT_DIR [NAME.wav...]\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<std::string> wanted(argv + 2, argv + argc);
    for (const std::string& name : wanted) {
        bool known = std::any_of(std::begin(kSounds), std::end(kSounds),
                                 [&](const Sound& s) { return name == s.file; });
        if (!known) {
            std::fprintf(stderr, "vq_wavgen: %s: unknown sound\n", name.c_str());
            return 2;
        }
    }
    for (const Sound& s : kSounds) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), s.file) == wanted.end()) continue;
        if (!writeWav(dir + "/" + s.file, s.make())) return 1;
    }
    return 0;
}
