// The session log: what each input becomes as a sim script line, the waits between inputs as
// frame counts, the bounds that keep its memory fixed, and the signal-safe writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <unistd.h>

#include "vq/session_log.h"

namespace vq {
namespace {

// Simulated frame counter behind every wait in the expected scripts. It is shared by all tests in
// the file, so the fixture resets it before each one.
std::uint64_t gFrame = 0;
// A plain function because the log receives its clock by address; a test moves time by assigning
// gFrame before the next input.
std::uint64_t testClock() { return gFrame; }

// The two lines that open every script. The seed is the one given to restart(), and a log never
// restarted reports seed 1, as later tests expect.
std::string head(std::uint32_t seed) {
    return "# velquar session log: replay with velquar-sim --script FILE\nseed " + std::to_string(seed) + "\n";
}

class SessionLogTest : public ::testing::Test {
protected:
    void SetUp() override { gFrame = 0; }
    // Sets all three bounds together, so a case can make one of them bite while the others stay
    // too loose to matter.
    static SessionLog::Limits limits(std::size_t bytes, std::size_t entries, std::uint64_t frames) {
        SessionLog::Limits l;
        l.textBytes = bytes;
        l.entries = entries;
        l.frames = frames;
        return l;
    }
};

TEST_F(SessionLogTest, EveryKindOfInputIsACommandAfterTheFramesSinceThePreviousOne) {
    SessionLog log(SessionLog::Limits{}, &testClock);
    log.restart(42);
    log.key(6);  // during the start-up frames: written as the first command's time
    gFrame = 1;
    log.host(HostNotice::AdsAvailable, true);
    gFrame = 30;
    // Waits are counted from frame 2, the end of the start-up frames, so frame 30 gives "step 28".
    // The two inputs at frames 0 and 1 come before that point and get no wait.
    log.touch(TouchPhase::Began, 0, {240, 400});
    log.touch(TouchPhase::Moved, 0, {240.5f, -3.25f});  // same frame: no wait
    gFrame = 31;
    log.touch(TouchPhase::Ended, 0, {241, 401});
    // The position is written first and the touch id last, and only when it is not 0: id 3 gives
    // "1 2 3", while the id 0 touches above end after their coordinates.
    log.touch(TouchPhase::Cancelled, 3, {1, 2});
    gFrame = 100;
    log.background();
    // Four inputs share frame 100, so only the first carries the wait, 100 - 31 = 69.
    log.foreground();
    log.host(HostNotice::Rewarded, false);
    log.host(HostNotice::AdsValidate, true);
    EXPECT_EQ(log.text(), head(42) +
                              "key 6\n"
                              "host ads-available true\n"
                              "step 28\n"
                              "touch down 240 400\n"
                              "touch move 240.5 -3.25\n"
                              "step 1\n"
                              "touch up 241 401\n"
                              "touch cancel 1 2 3\n"
                              "step 69\n"
                              "background\n"
                              "foreground\n"
                              "host rewarded false\n"
                              "host ads-validate true\n");
    EXPECT_EQ(log.droppedInputs(), 0u);
}

TEST_F(SessionLogTest, CoordinatesReadBackAsTheSameFloats) {
    SessionLog log(SessionLog::Limits{}, &testClock);
    // Values that short decimal output tends to spoil: no exact binary form, one float step below
    // 480, very small, and close to the largest float.
    const float values[] = {0.1f, 123.456f, 479.99997f, -0.0f, 1e-7f, 3.4e38f, 1.0f / 3.0f};
    for (float v : values) {
        // Restarting for each value leaves a single touch line after the header, which the substr
        // below relies on.
        log.restart(1);
        log.touch(TouchPhase::Began, 0, {v, -v});
        const std::string text = log.text().substr(head(1).size());
        ASSERT_EQ(text.rfind("touch down ", 0), 0u) << text;
        // Searching from index 6 skips the space after "touch" (index 5) and finds the one after
        // "down" (index 10), so x starts at index 11.
        const std::size_t first = text.find(' ', 6) + 1, second = text.find(' ', first) + 1;
        // As the sim reads them: a double, narrowed to float.
        const float x = static_cast<float>(std::strtod(text.c_str() + first, nullptr));
        const float y = static_cast<float>(std::strtod(text.c_str() + second, nullptr));
        EXPECT_EQ(x, v) << text;
        EXPECT_EQ(y, -v) << text;
    }
}

TEST_F(SessionLogTest, FramesCountFromTheEnginesStartUntilARestartForgetsTheInputs) {
    gFrame = 300;  // first used late: the first input still counts from the engine's start
    SessionLog log(SessionLog::Limits{}, &testClock);
    gFrame = 310;
    // Building the log at frame 300 does not move the origin: 310 - 2 = 308. After the restart at
    // frame 500 the origin becomes 502, so an input at 510 waits 8.
    log.key(1);
    EXPECT_EQ(log.text(), head(1) + "step 308\nkey 1\n");
    gFrame = 500;
    log.restart(9);
    gFrame = 510;
    log.key(2);
    EXPECT_EQ(log.text(), head(9) + "step 8\nkey 2\n");
}

TEST_F(SessionLogTest, TheEndingRunsTheFramesToTheCrashAndNamesIt) {
    SessionLog log(SessionLog::Limits{}, &testClock);
    gFrame = 10;
    log.key(5);
    // An ending holds the frame and then the signal. Its wait runs from the last input, 25 - 10 =
    // 15. It is passed to text() and not stored, so the same log can be printed with three
    // different endings.
    const SessionLog::Ending later{25, 11};
    EXPECT_EQ(log.text(&later), head(1) + "step 8\nkey 5\nstep 15\n# crash at frame 25, signal 11\n");
    const SessionLog::Ending during{10, 6};  // in the input's own handling: no frame to run
    EXPECT_EQ(log.text(&during), head(1) + "step 8\nkey 5\n# crash at frame 10, signal 6\n");
    const SessionLog::Ending onDemand{12, 0};
    EXPECT_EQ(log.text(&onDemand), head(1) + "step 8\nkey 5\nstep 2\n# dump at frame 12, no crash\n");
}

// The ring under each of its bounds: the newest inputs stay, whole, in order; the log says how
// many went; the text never outgrows its buffer.
struct BoundCase {
    const char* name;
    std::size_t bytes, entries;
    std::uint64_t frames;
    int inputs;
    int framesApart;
    // Inputs that survive the tightest bound. At 17 bytes each, 100 bytes hold 5 (85) and 102 hold
    // exactly 6. A 35-frame limit at 10 frames apart keeps ages 0, 10, 20 and 30. In "AllOfThem"
    // the bytes allow 7 and the frames 7, but the entry limit of 5 decides.
    int expectKept;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the struct's raw
// bytes.
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SessionLogBound : public SessionLogTest, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(SessionLogBound, KeepsTheNewestInputsWhole) {
    const BoundCase& c = GetParam();
    SessionLog log(limits(c.bytes, c.entries, c.frames), &testClock);
    log.restart(3);
    // Starting at the end of the start-up frames gives the first input the same full wait as the
    // others, so every entry has the same length.
    gFrame = SessionLog::kStartFrames;
    for (int i = 0; i < c.inputs; ++i) {
        gFrame += c.framesApart;
        // Keys from 1000 up keep four digits even with 500 inputs, which the byte counts of the
        // cases depend on.
        log.key(1000 + i);
    }
    const std::string text = log.text();
    const int dropped = c.inputs - c.expectKept;
    EXPECT_EQ(log.droppedInputs(), std::uint64_t(dropped));
    std::string expected = head(3);
    if (dropped > 0) {
        expected += "# " + std::to_string(dropped) +
                    " earlier inputs are not kept (the log holds the last ones only): from here the "
                    "replay is not the session\n";
    }
    // The oldest kept entry still has its own "step" line, although the input it was measured from
    // is gone.
    for (int i = dropped; i < c.inputs; ++i) {
        expected += "step " + std::to_string(c.framesApart) + "\nkey " + std::to_string(1000 + i) + "\n";
    }
    EXPECT_EQ(text, expected);
}

// Each entry here is "step N\nkey 1NNN\n": 17 bytes with a two-digit N, 16 with one.
INSTANTIATE_TEST_SUITE_P(
    Bounds, SessionLogBound,
    ::testing::Values(BoundCase{"Unbounded", 4096, 64, 100000, 20, 10, 20},
                      BoundCase{"TextFull", 100, 64, 100000, 20, 10, 5},
                      BoundCase{"TextFullExactly", 102, 64, 100000, 20, 10, 6},
                      BoundCase{"TextWrapsManyTimes", 250, 64, 100000, 500, 10, 14},
                      BoundCase{"EntriesFull", 4096, 4, 100000, 20, 10, 4},
                      BoundCase{"TooOld", 4096, 64, 35, 20, 10, 4},
                      BoundCase{"AllOfThem", 120, 5, 45, 300, 7, 5}),
    [](const ::testing::TestParamInfo<BoundCase>& test) { return std::string(test.param.name); });

TEST_F(SessionLogTest, WriteToGivesTheSameTextAsText) {
    // A late entry such as "step 3" and "touch move 42 84" takes 24 bytes, so 200 bytes keep 8 of
    // the 50 inputs and force the note about dropped ones.
    SessionLog log(limits(200, 64, 100000), &testClock);
    for (int i = 0; i < 50; ++i) {  // wrapped, with a note
        gFrame += 3;
        log.touch(TouchPhase::Moved, 0, {float(i), float(2 * i)});
    }
    const SessionLog::Ending ending{gFrame + 4, 11};
    // mkstemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/velquar-session-log-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(log.writeTo(fd, &ending));
    // Seeking to the end yields the file's length; pread then reads from offset 0 whatever the
    // current position.
    std::string written(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
    ASSERT_EQ(pread(fd, written.data(), written.size(), 0), static_cast<ssize_t>(written.size()));
    close(fd);
    unlink(name);
    EXPECT_EQ(written, log.text(&ending));
    EXPECT_GT(log.droppedInputs(), 0u);

    // Descriptor -1 makes every write fail, and the null ending means the script stops after the
    // last input.
    EXPECT_FALSE(log.writeTo(-1, nullptr)) << "a failed write is reported";
}

}  // namespace
}  // namespace vq
