// The autoplay bot, ten games a mode with a fixed seed: it plays through the real screens and
// input, and its average shows that both modes are fair and playable.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "sim_process.h"

namespace simtest {
namespace {

struct ModeCase {
    const char* mode;
    int target;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.mode; }

class SimAutoplay : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SimAutoplay, TenGamesMeetTheTargetAverage) {
    const ModeCase c = GetParam();
    const Output o = run({"--autoplay", c.mode, "--games", "10", "--seed", "7"}, "");
    ASSERT_EQ(o.exitCode, 0) << o.err << o.out;
    EXPECT_EQ(o.err, "");
    ASSERT_EQ(o.lines.size(), 11u) << o.out;

    double total = 0;
    int capped = 0;
    for (int i = 0; i < 10; ++i) {
        const Json& g = o.lines[i];
        SCOPED_TRACE(g.dump());
        EXPECT_EQ(g["game"], i + 1);
        EXPECT_EQ(g["mode"], c.mode);
        ASSERT_TRUE(g["score"].is_number_integer());
        ASSERT_TRUE(g["capped"].is_boolean());
        const double seconds = g["seconds"].get<double>();
        // A capped game is left at 300 simulated seconds; any other ended in a game over.
        if (g["capped"].get<bool>()) {
            EXPECT_EQ(seconds, 300);
            ++capped;
        } else {
            EXPECT_LT(seconds, 300);
        }
        EXPECT_GT(seconds, 0);
        total += g["score"].get<int>();
    }
    const Json& summary = o.lines[10];
    EXPECT_EQ(summary["summary"], true);
    EXPECT_EQ(summary["mode"], c.mode);
    EXPECT_EQ(summary["games"], 10);
    EXPECT_EQ(summary["capped"], capped);
    EXPECT_NEAR(summary["average"].get<double>(), total / 10, 0.001);
    EXPECT_EQ(summary["target"], c.target);
    EXPECT_GE(total / 10, c.target);
    EXPECT_EQ(summary["meetsTarget"], true);
}

// --record writes the bot's touches as a script; played again with the same seed it is the same
// game: the same score stored, the same total. --cap ends a game early, through the pause popup.
TEST_P(SimAutoplay, ARecordedGamePlaysAgainAsTheSameGame) {
    const ModeCase& c = GetParam();
    TempDir dir;
    const std::string script = dir.file("input.txt");
    const Output bot = run({"--autoplay", c.mode, "--games", "1", "--seed", "3", "--cap", "20", "--record", script,
                            "--data", dir.file("bot")},
                           "");
    ASSERT_EQ(bot.exitCode, 0) << bot.err;
    ASSERT_FALSE(bot.lines.empty());
    const Json game = bot.lines.front();
    EXPECT_LE(game["seconds"].get<double>(), 20.0);
    const Output replay = run({"--seed", "3", "--script", script, "--data", dir.file("replay")}, "");
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    const Output botState = run({"--data", dir.file("bot")}, "state\n");
    const Output replayState = run({"--data", dir.file("replay")}, "state\n");
    ASSERT_FALSE(botState.lines.empty());
    ASSERT_FALSE(replayState.lines.empty());
    const Json stored = botState.lines.back()["state"]["stored"];
    EXPECT_EQ(replayState.lines.back()["state"]["stored"], stored);
    if (!game["capped"].get<bool>()) {
        EXPECT_EQ(stored["KEY_HIGHEST_SCORE"], game["score"]);
    }
    EXPECT_GT(game["score"].get<int>(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothModes, SimAutoplay,
                         ::testing::Values(ModeCase{"tapping", 20}, ModeCase{"wave", 30}),
                         [](const auto& test) { return std::string(test.param.mode); });

}  // namespace
}  // namespace simtest
