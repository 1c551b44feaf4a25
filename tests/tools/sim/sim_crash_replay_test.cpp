// A crash replays from its session log: the sim crashes on purpose (the test-only key sequence),
// its crash handler leaves a minidump and the session log beside it; a fresh sim plays that log
// and crashes again at the same frame, in the same function, after the same events.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crash_test_support.h"
#include "sim_process.h"

namespace simtest {
namespace {

namespace fs = std::filesystem;

// A fruit-wave game with swipes, taps, host answers and a trip to the background, then the keys
// that crash a test build on purpose.
const char* const kSession =
    "seed 7\n"
    "click btnPlayWave\nwait 1\nclick btnSelect\nwait 2\n"
    "swipe 100 300 400 500 6\ntap 240 400\nhost ads-available true\n"
    "background\nstep 3\nforeground\nwait 1.5\n"
    "swipe 400 200 80 600 4\nwait 3\nswipe 50 700 450 100 8\nhost rewarded false\n"
    "step 5\nkey 9001\nkey 9002\nstep 2\nkey 9003\n";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Crash {
    std::string dump, log;  // the paths
    std::vector<std::string> events;
    Output output;
};

// Runs the sim with a crash folder and collects the one dump, its log and the event lines.
Crash crashRun(const std::string& dir, std::vector<std::string> args, const std::string& input) {
    args.insert(args.end(), {"--no-jvm", "--crash-dir", dir});
    Crash crash;
    crash.output = run(args, input);
    std::vector<std::string> files;
    if (fs::is_directory(dir)) {
        for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files.size(), 2u) << crash.output.err;
    for (const std::string& f : files) (f.size() > 4 && f.compare(f.size() - 4, 4, ".dmp") == 0 ? crash.dump : crash.log) = f;
    for (std::size_t i = 0; i < crash.output.lines.size(); ++i) {
        if (crash.output.lines[i].is_object() && crash.output.lines[i].contains("event"))
            crash.events.push_back(crash.output.text[i]);
    }
    return crash;
}

// The named frames from the crash up to the first one without symbols.
std::vector<std::string> functionsOf(const vqtest::StackWalk& walk) {
    std::vector<std::string> names;
    for (const auto& f : walk.frames) {
        if (f.function.empty()) break;
        names.push_back(f.function);
    }
    return names;
}

TEST(SimCrashReplay, TheLogBesideTheDumpReplaysToTheSameCrash) {
    const std::string toolsError = vqtest::minidumpToolsError();
    ASSERT_EQ(toolsError, "");
    TempDir dir;

    const std::string session = dir.path() + "/session.txt";
    std::ofstream(session) << kSession;
    const Crash first = crashRun(dir.path() + "/first", {"--script", session}, "");
    ASSERT_NE(first.output.exitCode, 0) << "the sim did not crash\n" << first.output.out;
    ASSERT_FALSE(first.dump.empty());
    ASSERT_EQ(first.log, first.dump.substr(0, first.dump.size() - 3) + "vqr") << "same name, .vqr";
    EXPECT_NE(first.output.out.find("Dump path: " + first.dump + "\n"), std::string::npos) << first.output.out;

    // The log is a script: the seed, the inputs with frame counts between them, the crash's frame.
    const std::string log = readFile(first.log);
    EXPECT_EQ(log.rfind("# velquar session log", 0), 0u) << log;
    EXPECT_NE(log.find("\nseed 7\n"), std::string::npos) << log;
    for (const char* input : {"\nhost ads-available true\n", "\nbackground\nforeground\n",
                              "\nhost rewarded false\n", "\nkey 9001\nkey 9002\nstep 2\nkey 9003\n"}) {
        EXPECT_NE(log.find(input), std::string::npos) << input << " missing from\n" << log;
    }
    // The last frame the sim answered with came just before the last key, which crashed.
    Json lastAnswer;
    for (const Json& line : first.output.lines) {
        if (line.is_object() && line.contains("frame") && !line.contains("event")) lastAnswer = line;
    }
    ASSERT_TRUE(lastAnswer.is_object());
    const std::string ending = "key 9003\n# crash at frame " + std::to_string(lastAnswer["frame"].get<long long>()) + ", signal 11\n";
    ASSERT_GE(log.size(), ending.size());
    EXPECT_EQ(log.substr(log.size() - ending.size()), ending) << log;

    // A fresh sim plays the log and crashes again: the same log (same inputs, same frames, same
    // end), the same events on the way.
    const Crash replay = crashRun(dir.path() + "/replay", {"--script", first.log}, "");
    ASSERT_NE(replay.output.exitCode, 0) << "the replay did not crash\n" << replay.output.out;
    ASSERT_FALSE(replay.log.empty());
    EXPECT_EQ(readFile(replay.log), log);
    EXPECT_EQ(replay.events, first.events);
    EXPECT_GT(first.events.size(), 15u);

    // Both dumps name the function that crashed, and the same way up the stack.
    const std::string symbols = dir.path() + "/symbols";
    for (const char* binary : {VQ_GAME_LIBRARY, VQ_SIM_BIN}) {
        const std::string id = vqtest::makeSymbols(binary, symbols);
        ASSERT_NE(id.rfind("error:", 0), 0u) << id;
    }
    const vqtest::StackWalk a = vqtest::stackWalk(first.dump, symbols);
    const vqtest::StackWalk b = vqtest::stackWalk(replay.dump, symbols);
    ASSERT_EQ(a.error, "") << a.raw;
    ASSERT_EQ(b.error, "") << b.raw;
    ASSERT_FALSE(a.frames.empty()) << a.raw;
    EXPECT_EQ(a.frames[0].function.rfind("vq_crash_on_purpose", 0), 0u) << a.raw;
    EXPECT_EQ(a.crashReason.rfind("SIGSEGV", 0), 0u) << a.raw;
    const std::vector<std::string> path = functionsOf(a);
    EXPECT_NE(std::find(path.begin(), path.end(), "sim::Sim::runScript(_IO_FILE*)"), path.end()) << a.raw;
    EXPECT_EQ(functionsOf(b), path) << b.raw;
}

TEST(SimCrashReplay, TheSeedLineAnswersOnlyAsTheFirstCommand) {
    TempDir dir;
    const std::string script = dir.path() + "/s.vqr";
    std::ofstream(script) << "# a comment first\nseed 12\nstate\nseed 12\n";
    const Output out = run({"--no-jvm", "--script", script}, "");
    ASSERT_EQ(out.exitCode, 0) << out.err;
    std::vector<Json> answers;
    for (const Json& line : out.lines) {
        if (line.is_object() && line.contains("ok")) answers.push_back(line);
    }
    ASSERT_EQ(answers.size(), 3u) << out.out;
    EXPECT_EQ(answers[0], (Json{{"ok", true}, {"seed", 12}}));
    EXPECT_EQ(answers[2]["ok"], false);

    // --seed on the command line wins over the script's, and the seed line says so.
    const Output overridden = run({"--no-jvm", "--seed", "5", "--script", script}, "");
    ASSERT_EQ(overridden.exitCode, 0) << overridden.err;
    EXPECT_NE(overridden.out.find(R"x({"ok":false,"error":"seed: this run's seed is 5 (--seed, or the default for commands on standard input)"})x"), std::string::npos)
        << overridden.out;
}

// The touch forms a session log may hold besides the first finger's down, move and up.
TEST(SimCrashReplay, TouchesTakeTheCancelPhaseAndAnId) {
    const struct {
        const char* line;
        bool ok;
    } cases[] = {
        {"touch down 10 20 1", true},   {"touch move 11.5 21 1", true}, {"touch up 12 22 1", true},
        {"touch cancel 10 20", true},   {"touch down 1 2 1000", true},  {"touch down 1 2 1001", false},
        {"touch down 1 2 -1", false},   {"touch down 1 2 x", false},    {"touch sideways 1 2", false},
        {"touch down 1 2 3 4", false},
    };
    std::string script;
    for (const auto& c : cases) script += std::string(c.line) + "\n";
    const Output out = run({"--no-jvm"}, script);
    ASSERT_EQ(out.exitCode, 0) << out.err;
    std::vector<Json> answers;
    for (const Json& line : out.lines) {
        if (line.is_object() && line.contains("ok")) answers.push_back(line);
    }
    ASSERT_EQ(answers.size(), std::size(cases)) << out.out;
    for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i]["ok"], cases[i].ok) << cases[i].line;
}

}  // namespace
}  // namespace simtest
