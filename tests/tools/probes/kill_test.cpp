// The kill test: the sim changes stored values (sound switched on and off, a knife chosen, a game
// played to its end) and is killed with SIGKILL at random moments. After each kill a new sim on
// the same folder must read the store cleanly, and the store must hold exactly what it held after
// one of the writes of an uninterrupted run: the old or the new state, never a mix, never garbage.
// VQ_KILL_ROUNDS (default 30) and VQ_KILL_SEED (default 1) set the number of kills and their times.
// A second test kills the sim while the game is in the background: what was set before the
// background must be there (a phone may end an app in the background at any moment).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "probe_env.h"
#include "sim_process.h"

namespace simtest {
namespace {

const char* kSeed = "7";

// Many writes: the sound switched forty times, a knife chosen, a tapping game to its end (its
// score and the total stored).
std::string writingScript() {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "click btnSound\nstep 1\n";
    s += "click btnPlayTap\nwait 0.5\nclick btnSelect\nwait 2.5\n";
    for (int i = 0; i < 12; ++i) s += "tap 240 300\nwait 0.7\n";
    return s + "wait 3\n";
}

// The stored values after each write of an uninterrupted run, the empty store first.
std::vector<Json> storeStates(const Output& o) {
    std::vector<Json> states{Json::object()};
    for (const Json& l : o.lines) {
        if (!l.is_object() || l.value("event", "") != "store") continue;
        Json next = states.back();
        next[l["key"].get<std::string>()] = l["value"];
        if (next != states.back()) states.push_back(next);
    }
    return states;
}

// Runs the sim on `script` and kills it with SIGKILL after `delay`.
void runAndKill(const std::string& dir, const std::string& script, std::chrono::microseconds delay) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(VQ_SIM_BIN, VQ_SIM_BIN, "--no-jvm", "--seed", kSeed, "--data", dir.c_str(),
                "--script", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
}

TEST(KillTest, EveryRestartReadsTheOldOrTheNewStore) {
    TempDir work;
    ASSERT_FALSE(work.path().empty());
    const std::string script = work.file("writes.txt");
    std::ofstream(script) << writingScript();

    const std::string refDir = work.file("reference");
    const auto started = std::chrono::steady_clock::now();
    const Output ref = run({"--no-jvm", "--seed", kSeed, "--data", refDir, "--script", script}, "");
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(ref.exitCode, 0) << ref.err;
    const std::vector<Json> states = storeStates(ref);
    ASSERT_GE(states.size(), 30u) << "the script writes too little to be a test";
    const std::set<Json> known(states.begin(), states.end());

    const long long rounds = probes::envNumber("VQ_KILL_ROUNDS", 30);
    std::mt19937 random(unsigned(probes::envNumber("VQ_KILL_SEED", 1)));
    const long long span = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
    std::uniform_int_distribution<long long> when(0, span + span / 10);
    int midway = 0;  // kills that left a store between the first and the last state
    for (long long round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string dir = work.file("round");
        std::filesystem::remove_all(dir);
        runAndKill(dir, script, std::chrono::microseconds(when(random)));

        const Output after = run({"--no-jvm", "--data", dir}, "state\n");
        ASSERT_EQ(after.exitCode, 0) << after.err;
        ASSERT_FALSE(after.lines.empty());
        for (const Json& l : after.lines) {
            if (l.value("event", "") != "log") continue;
            const std::string text = l.value("text", "");
            // A kill between the first backup and the first main file is recovered from the
            // backup; any other word from the store is a damaged file.
            if (text.rfind("store: ", 0) == 0) {
                EXPECT_NE(text.find(": missing, using the last good copy"), std::string::npos) << text;
            }
        }
        const Json stored = after.lines.back()["state"]["stored"];
        EXPECT_TRUE(known.count(stored)) << "a store no write left: " << stored.dump();
        if (stored != states.front() && stored != states.back()) ++midway;
        // The temporaries of the killed writer are gone.
        for (const auto& f : std::filesystem::directory_iterator(dir)) {
            const std::string name = f.path().filename().string();
            EXPECT_EQ(name.rfind("settings.vqs.", 0) == 0 && name.find(".tmp") != std::string::npos,
                      false) << name;
        }
    }
    std::printf("kill test: %lld kills, %d left a store between the first and the last write "
                "(%zu states)\n", rounds, midway, states.size());
}

TEST(KillTest, WhatWasSetBeforeABackgroundSurvivesAKillDuringIt) {
    TempDir work;
    ASSERT_FALSE(work.path().empty());
    const std::string dir = work.file("data");
    // Each round sets more (the sound toggled `round` times, a knife chosen from round 3 on)
    // and is killed at once after the background's answer.
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove_all(dir);
        Json expected = Json::object();
        {
            Session sim({"--no-jvm", "--seed", kSeed, "--data", dir});
            bool sound = true;
            for (int i = 0; i < round; ++i) {
                ASSERT_TRUE(sim.send("click btnSound").answer.value("ok", false));
                sound = !sound;
            }
            expected["KEY_GAME_SOUND"] = sound;
            if (round >= 3) {
                ASSERT_TRUE(sim.send("click btnPlayTap").answer.value("ok", false));
                sim.send("wait 0.5");
                ASSERT_TRUE(sim.send("click btnSelect").answer.value("ok", false));
                expected["KEY_SELECTED_KNIFE"] = 0;
            }
            ASSERT_TRUE(sim.send("background").answer.value("ok", false));
            ASSERT_GT(sim.pid(), 0);
            ::kill(sim.pid(), SIGKILL);
            sim.finish();
        }
        const Output after = run({"--no-jvm", "--data", dir}, "state\n");
        ASSERT_EQ(after.exitCode, 0) << after.err;
        ASSERT_FALSE(after.lines.empty());
        EXPECT_EQ(after.lines.back()["state"]["stored"], expected);
    }
}

}  // namespace
}  // namespace simtest
