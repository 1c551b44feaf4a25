/*
 * Checks the logger through its two outputs, a hook that receives each line as a string and
 * stderr. The fixture silences stderr and installs a hook that collects lines in a vector under a
 * mutex; the tests log and then compare what arrived. Hook and stderr switch outlive a single
 * test, so the fixture puts both back afterwards. Some tests swap in hooks of their own to probe
 * threads, nested logging and replacement.
 */
#include "vq/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        vq::setLogToStderr(false);
        vq::setLogHook([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        });
    }
    void TearDown() override {
        // The hook holds a pointer to this fixture, so it must go before the fixture is destroyed.
        vq::setLogHook({});
        vq::setLogToStderr(true);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

TEST_F(LogTest, HookGetsFormattedLinesWithoutTheirNewline) {
    vq::log("texture: %s: %s", "knifeX.png", "not found");
    vq::log("store: %d values\n", 2);
    vq::log("%s", "");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "texture: knifeX.png: not found");
    EXPECT_EQ(lines[1], "store: 2 values");
    EXPECT_EQ(lines[2], "");
}

TEST_F(LogTest, LinesLongerThanTheStackBufferArriveWhole) {
    // The prefix adds six characters, so the lines run from 1028 to 100006 characters.
    for (std::size_t n : {1022u, 1023u, 1024u, 1025u, 5000u, 100000u}) {
        const std::string text(n, 'x');
        lines.clear();
        vq::log("long: %s", text.c_str());
        ASSERT_EQ(lines.size(), 1u) << n;
        EXPECT_EQ(lines[0], "long: " + text) << n;
    }
}

TEST_F(LogTest, EmptyHookStopsDelivery) {
    vq::setLogHook({});
    vq::log("nobody hears this");
    EXPECT_TRUE(lines.empty());
}

TEST_F(LogTest, StderrCanBeSwitchedOff) {
    vq::setLogHook({});
    testing::internal::CaptureStderr();
    // Stderr is still off from SetUp, so only the later line may show up in the capture.
    vq::log("quiet");
    vq::setLogToStderr(true);
    vq::log("loud %d", 7);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "loud 7\n");
}

TEST_F(LogTest, LinesFromManyThreadsReachTheHookWholeAndOneAtATime) {
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    vq::setLogHook([&](const std::string& line) {
        // fetch_add returns the count before this call, so non-zero means another call is still
        // inside. Counting happens before the mutex is taken; inside it, the lock itself would
        // hide an overlap.
        if (inside.fetch_add(1) != 0) overlapped = true;
        {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        }
        inside.fetch_sub(1);
    });
    constexpr int kThreads = 8, kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) vq::log("thread %d line %d %s", t, i, "payload");
        });
    for (auto& th : threads) th.join();
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    // next[t] is the line number due from thread t. Threads may interleave, but each one's numbers
    // must run 0, 1, 2 and so on.
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : lines) {
        int t = -1, i = -1;
        char word[16] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d %15s", &t, &i, word), 3) << line;
        // The range checks must abort the test, since t indexes next below.
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(i, next[t]++) << "lines of one thread keep their order";
        EXPECT_STREQ(word, "payload");
    }
}

TEST_F(LogTest, AHookThatLogsDoesNotDeadlockOrClobberItsLine) {
    std::vector<std::string> seen;
    vq::setLogHook([&](const std::string& line) {
        seen.push_back(line);
        if (line == "outer") {
            vq::log("inner %d", 1);
            seen.push_back("after:" + line);  // the outer line is intact after the nested call
        }
    });
    vq::log("outer");
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner 1", "after:outer"}));
}

TEST_F(LogTest, AHookMayReplaceItselfWhileRunning) {
    int second = 0;
    // "first" reaches the outer hook, which only installs the counter; "second" then counts once.
    vq::setLogHook([&](const std::string&) { vq::setLogHook([&](const std::string&) { ++second; }); });
    vq::log("first");
    vq::log("second");
    EXPECT_EQ(second, 1);
}

}  // namespace
