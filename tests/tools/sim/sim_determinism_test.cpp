// The same seed and the same commands give the same bytes out; another seed gives another game.
#include <gtest/gtest.h>

#include <string>

#include "sim_process.h"

namespace simtest {
namespace {

// A fruit-wave game watched closely (trees hold every fruit's picture and position), with a
// throw, a pause and the plug-in's notices at start-up and at the game over.
const char* const kScript =
    "click btnPlayWave\nwait 0.3\nclick btnSelect\nwait 2.5\n"
    "tree\nswipe 240 150 300 400 3\nwait 1.3\ntree\nstate\n"
    "click btnPause\nwait 0.5\nkey back\nwait 12\ntree\nstate\n";

TEST(SimDeterminism, TheSameSeedAndCommandsGiveTheSameBytes) {
    const Output a = run({"--seed", "42"}, kScript);
    const Output b = run({"--seed", "42"}, kScript);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_GT(a.lines.size(), 40u);
    EXPECT_EQ(a.out, b.out);
    // The game got somewhere: a game over, with the plug-in's notice printed in its place.
    EXPECT_NE(a.out.find(R"("name":"GameOver")"), std::string::npos);
    EXPECT_NE(a.out.find("onScoreSubmitted: HIGH_SCORE"), std::string::npos);
    // Nothing of the machine leaks into the output: no temporary folder, no addresses.
    EXPECT_EQ(a.out.find("/tmp"), std::string::npos);
    EXPECT_EQ(a.out.find("0x"), std::string::npos);
}

TEST(SimDeterminism, AnotherSeedDrawsOtherFruits) {
    const Output a = run({"--no-jvm", "--seed", "42"}, kScript);
    const Output b = run({"--no-jvm", "--seed", "43"}, kScript);
    ASSERT_EQ(a.exitCode, 0);
    ASSERT_EQ(b.exitCode, 0);
    EXPECT_NE(a.out, b.out);
    const Output defaultSeed = run({"--no-jvm"}, kScript);
    const Output seed1 = run({"--no-jvm", "--seed", "1"}, kScript);
    EXPECT_EQ(defaultSeed.out, seed1.out) << "the default seed is 1";
}

}  // namespace
}  // namespace simtest
