// The same game on both CPUs: velquar-sim of this (ARM64) build, run under the emulator, and
// velquar-sim of the native x86_64 build, given the same seed, the same resources and the same
// commands, print the same bytes. Trees print every node's position, scale and rotation, so a
// float that comes out differently on one CPU (a fused multiply-add, a libm call) shows; and
// their screenshots are the same files, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "sim_process.h"

namespace simtest {
namespace {

struct ReplayCase {
    const char* name;
    std::vector<std::string> args;
    const char* script;
    const char* mustShow;  // a piece of output that proves the game got somewhere
};

std::ostream& operator<<(std::ostream& os, const ReplayCase& c) { return os << c.name; }

// A tapping game: knives thrown at moments the fruit does not know about, trees between.
const char* const kTapping =
    "click btnPlayTap\nwait 0.3\nclick btnSelect\nwait 2\n"
    "tap 240 700\nwait 0.45\ntree\nwait 0.8\ntap 240 700\nwait 0.37\ntree\nstate\n"
    "tap 240 700\nwait 1.9\ntap 240 700\nwait 3\ntree\nstate\n";

// A fruit-wave game to its game over: throws across the wave, a pause, trees on the way.
const char* const kWave =
    "click btnPlayWave\nwait 0.3\nclick btnSelect\nwait 2.5\n"
    "tree\nswipe 240 150 300 400 3\nwait 1.3\ntree\nswipe 60 700 420 200 5\nwait 0.7\ntree\n"
    "state\nclick btnPause\nwait 0.5\nkey back\nwait 12\ntree\nstate\n";

class SimCrossCpuTest : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(SimCrossCpuTest, TheSameSeedAndCommandsGiveTheSameBytesOnBothCpus) {
    const ReplayCase& c = GetParam();
    const std::string native = VQ_NATIVE_SIM_BIN;
    ASSERT_FALSE(native.empty()) << "no native velquar-sim given (VQ_NATIVE_SIM)";
    ASSERT_EQ(access(native.c_str(), X_OK), 0)
        << native << " is missing: build the default preset first";
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--res", VQ_TEST_RES_DIR});

    std::vector<std::string> nativeCommand{native};
    nativeCommand.insert(nativeCommand.end(), args.begin(), args.end());
    const Output x86 = runCommand(nativeCommand, c.script);
    const Output arm = run(args, c.script);

    ASSERT_EQ(x86.exitCode, 0) << x86.err;
    ASSERT_EQ(arm.exitCode, 0) << arm.err;
    EXPECT_NE(x86.out.find(c.mustShow), std::string::npos) << x86.out;
    ASSERT_EQ(arm.text.size(), x86.text.size());
    for (std::size_t i = 0; i < x86.text.size(); ++i) {
        ASSERT_EQ(arm.text[i], x86.text[i]) << "first difference in line " << i + 1;
    }
    EXPECT_EQ(arm.out, x86.out);
}

// Every screen, through the real renderer offscreen: the menus and the selector (a popup scaling
// in, a fade), a cut with its juice and the knife's trail, the game over dim and its countdown,
// the highscore popup, the leaderboard overlay, the fruit wave's throws, the pause and quit
// popups. @ is the folder the pictures go to.
const char* const kMenusAndTapping =
    "screenshot @/menu.png\nclick btnPlayTap\nstep 6\nscreenshot @/selector-opening.png\nwait 0.5\n"
    "click btnNext\nwait 0.4\nscreenshot @/selector-locked.png\nclick btnPrev\nwait 0.4\n"
    "click btnSelect\nstep 20\nscreenshot @/fade.png\nwait 2\nstep 24\nscreenshot @/tapping.png\n"
    "step 20\ntap 240 60\nstep 10\nscreenshot @/cut.png\nstep 12\nscreenshot @/cut-later.png\n"
    "step 25\ntap 240 60\nwait 2\nscreenshot @/game-over.png\nwait 3.5\nclick btnQuit\nwait 0.4\n"
    "screenshot @/highscore.png\n";
const char* const kWaveAndPopups =
    "click btnLeaderoard\nwait 0.5\nscreenshot @/leaderboard.png\ntap 240 400\nwait 0.5\n"
    "click btnPlayWave\nwait 0.3\nclick btnSelect\nwait 2.5\nswipe 240 150 300 400 3\nwait 0.2\n"
    "screenshot @/throw.png\nwait 1.1\nswipe 60 700 420 200 5\nstep 2\nscreenshot @/swipe.png\n"
    "click btnPause\nstep 5\nscreenshot @/pause-opening.png\nwait 0.5\nscreenshot @/pause.png\n"
    "click btnQuit\nwait 0.5\nscreenshot @/quit.png\nclick btnNo\nwait 0.5\nclick btnResume\n"
    "wait 12\nscreenshot @/wave-game-over.png\n";

std::string withFolder(std::string script, const std::string& folder) {
    for (std::size_t at = script.find('@'); at != std::string::npos; at = script.find('@', at + folder.size()))
        script.replace(at, 1, folder);
    return script;
}

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct PictureCase {
    const char* name;
    const char* seed;
    const char* script;
    int pictures;
};

std::ostream& operator<<(std::ostream& os, const PictureCase& c) { return os << c.name; }

class SimCrossCpuPictureTest : public ::testing::TestWithParam<PictureCase> {};

// Both sims write to the same paths, one after the other (so that their answers, which name the
// paths, are the same too); the native sim's pictures are moved aside before the other runs.
TEST_P(SimCrossCpuPictureTest, TheSameSeedAndCommandsDrawTheSamePicturesOnBothCpus) {
    namespace fs = std::filesystem;
    const PictureCase& c = GetParam();
    const std::string native = VQ_NATIVE_SIM_BIN;
    ASSERT_FALSE(native.empty()) << "no native velquar-sim given (VQ_NATIVE_SIM)";
    ASSERT_EQ(access(native.c_str(), X_OK), 0) << native << " is missing: build the default preset first";
    TempDir tmp("vq-cross-cpu");
    ASSERT_FALSE(tmp.path().empty());
    const fs::path shots = tmp.file("shots"), x86Shots = tmp.file("x86");
    const std::string script = withFolder(c.script, shots.string());
    const std::vector<std::string> args{"--seed", c.seed, "--res", VQ_TEST_RES_DIR};

    fs::create_directory(shots);
    std::vector<std::string> nativeCommand{native};
    nativeCommand.insert(nativeCommand.end(), args.begin(), args.end());
    const Output x86 = runCommand(nativeCommand, script);
    ASSERT_EQ(x86.exitCode, 0) << x86.err;
    fs::rename(shots, x86Shots);
    fs::create_directory(shots);
    const Output arm = run(args, script);
    ASSERT_EQ(arm.exitCode, 0) << arm.err;
    EXPECT_EQ(x86.out.find(R"("ok":false)"), std::string::npos) << x86.out;
    EXPECT_EQ(arm.out, x86.out);

    int compared = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(x86Shots)) {
        const fs::path mine = shots / e.path().filename();
        ASSERT_TRUE(fs::exists(mine)) << mine;
        EXPECT_TRUE(contents(e.path()) == contents(mine)) << e.path().filename() << " differs";
        ++compared;
    }
    EXPECT_EQ(compared, c.pictures);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SimCrossCpuPictureTest,
    ::testing::Values(PictureCase{"menus_and_tapping", "1", kMenusAndTapping, 9},
                      PictureCase{"wave_and_popups", "42", kWaveAndPopups, 7}),
    [](const ::testing::TestParamInfo<PictureCase>& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Games, SimCrossCpuTest,
    ::testing::Values(ReplayCase{"tapping", {"--seed", "7"}, kTapping, "fruitSlice.wav"},
                      ReplayCase{"wave", {"--seed", "42"}, kWave, R"("name":"GameOver")"},
                      ReplayCase{"autoplay", {"--autoplay", "wave", "--games", "3", "--seed", "3"}, "",
                                 R"("summary":true)"}),
    [](const ::testing::TestParamInfo<ReplayCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace simtest
