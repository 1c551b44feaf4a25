#include "vq/audio.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "io_fixtures.h"
#include "wav_fixture.h"
#include "vq/files.h"

namespace {

using Kind = vq::RecordingSoundPlayer::Kind;

using vq::test::put16;
using vq::test::wavBytes;

// A mono 16-bit 44.1 kHz square wave.
void writeWav(const std::string& path, double seconds) {
    const std::uint32_t rate = 44100, frames = static_cast<std::uint32_t>(rate * seconds);
    std::string data;
    for (std::uint32_t i = 0; i < frames; ++i) put16(data, static_cast<std::uint16_t>((i / 50) % 2 ? 16000 : -16000));
    vq::test::writeAll(path, wavBytes(rate, 1, 16, data));
}

// 16-bit stereo frames as SDL's "disk" driver writes them, left then right.
struct Mix {
    std::vector<int> left, right;
    int peak(const std::vector<int>& side) const {
        int m = 0;
        for (int v : side) m = std::max(m, std::abs(v));
        return m;
    }
    // Frames from the first sound to the last, on either side; 0 if all silent.
    std::size_t soundFrames() const {
        std::size_t first = left.size(), last = 0;
        for (std::size_t i = 0; i < left.size(); ++i)
            if (left[i] != 0 || right[i] != 0) {
                first = std::min(first, i);
                last = i;
            }
        return first <= last ? last - first + 1 : 0;
    }
};

Mix readMix(const std::string& raw) {
    const std::string bytes = vq::test::readAll(raw);
    Mix mix;
    auto at = [&bytes](std::size_t i) {
        return static_cast<std::int16_t>((static_cast<std::uint8_t>(bytes[i + 1]) << 8) | static_cast<std::uint8_t>(bytes[i]));
    };
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        mix.left.push_back(at(i));
        mix.right.push_back(at(i + 2));
    }
    return mix;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.empty());
        vq::installSoundPlayer(nullptr);
        vq::setPlayHook([this](const std::string& file) { hooked.push_back(file); });
    }
    void TearDown() override {
        vq::installSoundPlayer(nullptr);
        vq::setPlayHook({});
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
    }
    vq::RecordingSoundPlayer& recorder() {
        auto* r = dynamic_cast<vq::RecordingSoundPlayer*>(&vq::SoundPlayer::instance());
        EXPECT_NE(r, nullptr);
        return *r;
    }

    vq::test::TempResourceRoot root{"audio"};
    const std::string& dir = root.dir;
    vq::test::LogCapture logs;
    std::vector<std::string>& lines = logs.lines;
    std::vector<std::string> hooked;
};

TEST_F(AudioTest, RecorderKeepsEveryRequestInOrderWithItsArguments) {
    vq::SoundPlayer& player = vq::SoundPlayer::instance();
    player.setEffectsVolume(1.5f);
    player.preloadEffect("fruitSlice.wav");
    player.preloadEffect("knifeThrow.wav");
    EXPECT_EQ(player.playEffect("fruitSlice.wav"), 1u);
    EXPECT_EQ(player.playEffect("fruitSlice.wav", true, 0.5f, -0.25f, 0.75f), 2u);
    player.stopAllEffects();
    EXPECT_EQ(player.playEffect("btnClick.wav", false, 1, 0, 1), 3u);

    EXPECT_EQ(player.effectsVolume(), 1.0f);  // clamped
    const auto& r = recorder().requests();
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0].kind, Kind::SetVolume);
    EXPECT_EQ(r[0].volume, 1.5f);  // the request as made
    EXPECT_EQ(r[1].kind, Kind::Preload);
    EXPECT_EQ(r[1].file, "fruitSlice.wav");
    EXPECT_EQ(r[2].file, "knifeThrow.wav");
    EXPECT_EQ(r[3].kind, Kind::Play);
    EXPECT_EQ(r[3].file, "fruitSlice.wav");
    EXPECT_FALSE(r[3].loop);
    EXPECT_EQ(r[3].pitch, 1.0f);
    EXPECT_EQ(r[3].pan, 0.0f);
    EXPECT_EQ(r[3].gain, 1.0f);
    EXPECT_EQ(r[3].id, 1u);
    EXPECT_TRUE(r[4].loop);
    EXPECT_EQ(r[4].pitch, 0.5f);
    EXPECT_EQ(r[4].pan, -0.25f);
    EXPECT_EQ(r[4].gain, 0.75f);
    EXPECT_EQ(r[4].id, 2u);
    EXPECT_EQ(r[5].kind, Kind::StopAll);
    EXPECT_EQ(r[6].file, "btnClick.wav");
    // The hook sees plays only.
    EXPECT_EQ(hooked, (std::vector<std::string>{"fruitSlice.wav", "fruitSlice.wav", "btnClick.wav"}));
    EXPECT_TRUE(lines.empty());
}

TEST_F(AudioTest, RecorderKeepsTheLatestRequestsOfALongRun) {
    const std::size_t total = vq::RecordingSoundPlayer::kMaxRequests * 3 + 5;
    for (std::size_t i = 0; i < total; ++i) vq::SoundPlayer::instance().playEffect("a.wav");
    const auto& r = recorder().requests();
    EXPECT_LE(r.size(), vq::RecordingSoundPlayer::kMaxRequests);
    EXPECT_GE(r.size(), vq::RecordingSoundPlayer::kMaxRequests / 2);
    EXPECT_EQ(r.back().id, total);
    for (std::size_t i = 1; i < r.size(); ++i) ASSERT_EQ(r[i].id, r[i - 1].id + 1);
    EXPECT_EQ(hooked.size(), total);
}

// Any installed player gets the hook, because the hook sits in front of the player.
TEST_F(AudioTest, InstalledPlayerIsUsedAndTheHookFiresForIt) {
    struct CountingPlayer : vq::SoundPlayer {
        int* plays;
        explicit CountingPlayer(int* p) : plays(p) {}
        void setEffectsVolume(float) override {}
        float effectsVolume() const override { return 1; }
        void preloadEffect(const std::string&) override {}
        void stopAllEffects() override {}
        unsigned doPlayEffect(const std::string&, bool, float, float, float) override { return 100u + ++*plays; }
    };
    int plays = 0;
    vq::installSoundPlayer(std::make_unique<CountingPlayer>(&plays));
    EXPECT_EQ(vq::SoundPlayer::instance().playEffect("x.wav"), 101u);
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(hooked, (std::vector<std::string>{"x.wav"}));

    vq::installSoundPlayer(nullptr);  // a fresh recorder, counting from 1 again
    EXPECT_EQ(vq::SoundPlayer::instance().playEffect("y.wav"), 1u);
    EXPECT_EQ(recorder().requests().size(), 1u);
}

TEST_F(AudioTest, SdlPlayerPlaysOnTheDummyDriverAndReportsBadFilesOnce) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    writeWav(dir + "beep.wav", 0.3);
    std::ofstream(dir + "broken.wav", std::ios::binary) << "RIFF\x10\0\0\0WAVEnot really";
    std::filesystem::create_directory(dir + "folder.wav");
    vq::installSoundPlayer(vq::createSdlSoundPlayer());
    vq::SoundPlayer& player = vq::SoundPlayer::instance();
    EXPECT_TRUE(lines.empty()) << lines[0];

    player.setEffectsVolume(0.5f);
    EXPECT_EQ(player.effectsVolume(), 0.5f);
    player.preloadEffect("beep.wav");
    EXPECT_EQ(player.playEffect("beep.wav"), 1u);
    EXPECT_EQ(player.playEffect("beep.wav", false, 1.0f, -1.0f, 0.5f), 2u);  // overlapping
    EXPECT_TRUE(lines.empty());

    EXPECT_EQ(player.playEffect("missing.wav"), 0u);
    EXPECT_EQ(player.playEffect("missing.wav"), 0u);
    player.preloadEffect("broken.wav");
    EXPECT_EQ(player.playEffect("broken.wav"), 0u);
    EXPECT_EQ(player.playEffect("folder.wav"), 0u);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "audio: missing.wav: not found");
    EXPECT_EQ(lines[1].rfind("audio: " + dir + "broken.wav: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "audio: folder.wav: is a directory");  // not "not found"

    EXPECT_EQ(player.playEffect("beep.wav", true), 3u);
    player.stopAllEffects();
    EXPECT_EQ(hooked.size(), 7u);  // every request that reached the player, played or not
}

TEST_F(AudioTest, SdlPlayerFallsBackToSilenceWhenNoDeviceOpens) {
    ::setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    writeWav(dir + "beep.wav", 0.1);
    vq::installSoundPlayer(vq::createSdlSoundPlayer());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("audio: no audio device (", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("), running silent"), std::string::npos) << lines[0];
    EXPECT_EQ(vq::SoundPlayer::instance().playEffect("beep.wav"), 1u);
    EXPECT_EQ(vq::SoundPlayer::instance().playEffect("beep.wav"), 2u);
    EXPECT_EQ(lines.size(), 1u);
}

// With no driver asked for, SDL's own choice is made on the opener thread: the subsystem is up on
// the main thread at once (under the dummy driver), and once the player settles it runs on the
// driver SDL chose, or says it is silent and runs on the dummy one.
TEST_F(AudioTest, SdlPlayerWithNoDriverAskedForStartsOnSdlsOwnChoice) {
    ::unsetenv("SDL_AUDIODRIVER");
    writeWav(dir + "beep.wav", 0.1);
    auto player = vq::createSdlSoundPlayer();
    EXPECT_TRUE(lines.empty()) << lines[0];
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    player->setEffectsVolume(0.25f);  // needs no device
    player->preloadEffect("beep.wav");
    EXPECT_EQ(player->playEffect("beep.wav"), 1u);
    ASSERT_NE(SDL_GetCurrentAudioDriver(), nullptr);
    const std::string driver = SDL_GetCurrentAudioDriver();
    if (lines.empty()) {
        EXPECT_NE(driver, "dummy");
    } else {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("audio: no audio device (", 0), 0u) << lines[0];
        EXPECT_EQ(driver, "dummy");
    }
    player.reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// SDL's "disk" driver writes the mixed output to a file, in real time: proof that a sound really
// plays, at what level, for how long and on which side. Output is 16-bit stereo at 44.1 kHz.
class DiskMixTest : public AudioTest {
protected:
    // What the player mixed for `play` during the first `seconds` of output.
    Mix record(const std::function<void(vq::SoundPlayer&)>& play, double seconds) {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
        auto player = vq::createSdlSoundPlayer();
        play(*player);
        const auto wanted = static_cast<std::size_t>(44100 * seconds) * 4;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline && vq::test::readAll(raw).size() < wanted)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        player.reset();
        return readMix(raw);
    }
    const std::string raw = dir + "out.raw";
};

// A player let go before it settled (every exit before the second frame) opens no device and
// decodes nothing only to close it: the disk driver writes no output file, and a preloaded file
// that is missing is never looked at.
TEST_F(DiskMixTest, APlayerLetGoBeforeItSettledOpensAndDecodesNothing) {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    auto player = vq::createSdlSoundPlayer();
    player->preloadEffect("missing.wav");
    player.reset();
    EXPECT_NE(::access(raw.c_str(), F_OK), 0) << "the device was opened";
    EXPECT_TRUE(lines.empty()) << lines[0];
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(DiskMixTest, SdlPlayerReallyMixesAndPans) {
    writeWav(dir + "beep.wav", 0.2);
    const Mix mix = record([](vq::SoundPlayer& p) { EXPECT_EQ(p.playEffect("beep.wav", false, 1.0f, 1.0f, 1.0f), 1u); }, 0.5);
    ASSERT_TRUE(lines.empty()) << lines[0];
    EXPECT_EQ(mix.peak(mix.right), 16000);  // right only, at the recorded level
    EXPECT_EQ(mix.peak(mix.left), 0);
    EXPECT_EQ(mix.soundFrames(), 8820u);  // 0.2 s, one-shot
}

// An 8-bit mono effect at a quarter of the rate: converted once, at load, to the device's 16-bit
// stereo at 44.1 kHz; it keeps its length, and gain x volume scale it.
TEST_F(DiskMixTest, SdlPlayerConvertsAnEffectToTheDeviceFormat) {
    std::string data;
    for (int i = 0; i < 1103; ++i)  // 441 Hz
        data.push_back(static_cast<char>(128 + std::lround(64 * std::sin(i * 2 * M_PI / 25))));
    vq::test::writeAll(dir + "low.wav", wavBytes(11025, 1, 8, data));  // 0.1 s
    const Mix mix = record([](vq::SoundPlayer& p) {
        p.setEffectsVolume(0.5f);
        EXPECT_EQ(p.playEffect("low.wav", false, 1.0f, 0.0f, 0.5f), 1u);
    }, 0.4);
    ASSERT_TRUE(lines.empty()) << lines[0];
    EXPECT_EQ(mix.left, mix.right);
    // 64 steps of 8 bits are 16384 of 16: a quarter of it, give or take the resampler's ripple.
    EXPECT_NEAR(mix.peak(mix.left), 4096, 100);
    EXPECT_NEAR(static_cast<double>(mix.soundFrames()), 4412.0, 40.0);
}

// A broken, empty, cut-short or absurd file is one log line naming it, and plays nothing; the
// player goes on playing good effects.
TEST_F(AudioTest, SdlPlayerRejectsBrokenWavsWithOneLineEach) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string good = wavBytes(44100, 1, 16, std::string(400, '\x10'));
    struct Case {
        const char* file;
        std::string bytes;
        const char* problem;  // the line's end, or "" for SDL's own words
    };
    const Case cases[] = {
        {"empty.wav", "", "empty file"},
        {"riff.wav", "RIFF", ""},
        {"nofmt.wav", good.substr(0, 30), ""},
        {"nodata.wav", wavBytes(44100, 2, 16, ""), "no sound in it"},
        {"zerorate.wav", wavBytes(0, 1, 16, std::string(400, '\x10')), ""},
        {"oddbits.wav", wavBytes(44100, 1, 12, std::string(400, '\x10')), ""},
        // 1,600 bytes at one frame a second: an hour and more of sound at the device's rate.
        {"absurd.wav", wavBytes(1, 1, 8, std::string(1600, '\x10')), "too long (269.2 MB once decoded, at most 16 MB)"},
        // 8-bit mono at 8 kHz grows 22 times: 800 KB are 17 MB.
        {"long.wav", wavBytes(8000, 1, 8, std::string(800000, '\x10')), "too long (16.8 MB once decoded, at most 16 MB)"},
    };
    for (const Case& c : cases) vq::test::writeAll(dir + c.file, c.bytes);
    vq::test::writeAll(dir + "good.wav", good);
    vq::installSoundPlayer(vq::createSdlSoundPlayer());
    vq::SoundPlayer& player = vq::SoundPlayer::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        lines.clear();
        EXPECT_EQ(player.playEffect(c.file), 0u);
        EXPECT_EQ(player.playEffect(c.file), 0u);  // remembered: no second line
        ASSERT_EQ(lines.size(), 1u);
        const std::string head = "audio: " + dir + c.file + ": ";
        EXPECT_EQ(lines[0].rfind(head, 0), 0u) << lines[0];
        EXPECT_GT(lines[0].size(), head.size()) << lines[0];
        if (*c.problem) {
            EXPECT_EQ(lines[0], head + c.problem);
        }
    }
    lines.clear();
    EXPECT_NE(player.playEffect("good.wav"), 0u);
    EXPECT_TRUE(lines.empty()) << lines[0];
}

// Thirty-two effects at once: the next is dropped (its play returns 0) until channels are free.
TEST_F(AudioTest, SdlPlayerDropsAnEffectWhileEveryChannelIsBusy) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    writeWav(dir + "beep.wav", 0.1);
    vq::installSoundPlayer(vq::createSdlSoundPlayer());
    vq::SoundPlayer& player = vq::SoundPlayer::instance();
    for (unsigned id = 1; id <= 32; ++id) ASSERT_EQ(player.playEffect("beep.wav", true), id);
    EXPECT_EQ(player.playEffect("beep.wav"), 0u);
    player.stopAllEffects();
    EXPECT_EQ(player.playEffect("beep.wav"), 33u);
    EXPECT_TRUE(lines.empty()) << lines[0];
}

// The data chunk of a stereo effect claims more than the file holds: what is there plays, each
// side as recorded.
TEST_F(DiskMixTest, SdlPlayerPlaysWhatACutShortWavHolds) {
    std::string data;
    for (int i = 0; i < 4410; ++i) {
        put16(data, 12000);
        put16(data, static_cast<std::uint16_t>(-7000));
    }
    vq::test::writeAll(dir + "cut.wav", wavBytes(44100, 2, 16, data, 88200 * 4));
    const Mix mix = record([](vq::SoundPlayer& p) { EXPECT_EQ(p.playEffect("cut.wav"), 1u); }, 0.3);
    ASSERT_TRUE(lines.empty()) << lines[0];
    EXPECT_EQ(mix.peak(mix.left), 12000);
    EXPECT_EQ(mix.peak(mix.right), 7000);
    EXPECT_EQ(*std::min_element(mix.right.begin(), mix.right.end()), -7000);
    EXPECT_EQ(mix.soundFrames(), 4410u);
}

}  // namespace
