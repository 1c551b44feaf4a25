#include "vq/audio.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "io_fixtures.h"
#include "vq/files.h"

namespace {

using Kind = vq::RecordingSoundPlayer::Kind;

void put16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(s, static_cast<std::uint16_t>(v >> 16));
}

// A mono 16-bit 44.1 kHz square wave.
void writeWav(const std::string& path, double seconds) {
    const std::uint32_t rate = 44100, frames = static_cast<std::uint32_t>(rate * seconds);
    std::string data;
    for (std::uint32_t i = 0; i < frames; ++i) put16(data, static_cast<std::uint16_t>((i / 50) % 2 ? 16000 : -16000));
    std::string wav = "RIFF";
    put32(wav, 36 + static_cast<std::uint32_t>(data.size()));
    wav += "WAVEfmt ";
    put32(wav, 16);
    put16(wav, 1);         // PCM
    put16(wav, 1);         // mono
    put32(wav, rate);
    put32(wav, rate * 2);  // bytes per second
    put16(wav, 2);         // bytes per frame
    put16(wav, 16);
    wav += "data";
    put32(wav, static_cast<std::uint32_t>(data.size()));
    wav += data;
    vq::test::writeAll(path, wav);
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

// SDL's "disk" driver writes the mixed output to a file: proof that a sound really plays, and
// that the pan reaches the mixer. Output is 16-bit stereo, left then right.
TEST_F(AudioTest, SdlPlayerReallyMixesAndPans) {
    const std::string raw = dir + "out.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    writeWav(dir + "beep.wav", 0.2);
    auto player = vq::createSdlSoundPlayer();
    ASSERT_TRUE(lines.empty()) << lines[0];
    ASSERT_EQ(player->playEffect("beep.wav", false, 1.0f, 1.0f, 1.0f), 1u);  // right only

    int maxLeft = 0, maxRight = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(raw, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        maxLeft = maxRight = 0;
        for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
            const auto l = static_cast<std::int16_t>((static_cast<std::uint8_t>(bytes[i + 1]) << 8) | static_cast<std::uint8_t>(bytes[i]));
            const auto r = static_cast<std::int16_t>((static_cast<std::uint8_t>(bytes[i + 3]) << 8) | static_cast<std::uint8_t>(bytes[i + 2]));
            maxLeft = std::max(maxLeft, std::abs(static_cast<int>(l)));
            maxRight = std::max(maxRight, std::abs(static_cast<int>(r)));
        }
        if (maxRight > 8000 && bytes.size() > 44100 * 4 / 2) break;  // half a second mixed
    }
    player.reset();
    EXPECT_GT(maxRight, 8000);
    EXPECT_LT(maxLeft, 200);
}

}  // namespace
