// The same game on both CPUs: velquar-sim of this (ARM64) build, run under the emulator, and
// velquar-sim of the native x86_64 build, given the same seed, the same resources and the same
// commands, print the same bytes. Trees print every node's position, scale and rotation, so a
// float that comes out differently on one CPU (a fused multiply-add, a libm call) shows.
#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(
    Games, SimCrossCpuTest,
    ::testing::Values(ReplayCase{"tapping", {"--seed", "7"}, kTapping, "fruitSlice.wav"},
                      ReplayCase{"wave", {"--seed", "42"}, kWave, R"("name":"GameOver")"},
                      ReplayCase{"autoplay", {"--autoplay", "wave", "--games", "3", "--seed", "3"}, "",
                                 R"("summary":true)"}),
    [](const ::testing::TestParamInfo<ReplayCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace simtest
