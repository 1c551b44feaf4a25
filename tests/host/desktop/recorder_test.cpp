/*
 * Checks that a desktop session is written down as a script that can be replayed. Events reach the
 * recorder with their frame number, and it writes the distance between them as step lines until
 * finish() closes the script with a state line. Coordinates must survive the trip through text
 * unchanged, so number formatting has a test of its own.
 */
#include "recorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

using desktop::SessionRecorder;

TEST(SessionRecorder, NumbersAreShortAndReadBackAsTheSameFloat) {
    struct Case {
        float value;
        const char* text;
    };
    // The text is the shortest that still gives the same float: 409.77777 is enough for
    // 409.777771f. Minus zero loses its sign, and a million is written without an exponent.
    const Case cases[] = {{240, "240"},      {240.5f, "240.5"}, {0.1f, "0.1"},        {-0.0f, "0"},
                          {-12.25f, "-12.25"}, {1e6f, "1000000"}, {409.777771f, "409.77777"}};
    for (const Case& c : cases) EXPECT_EQ(SessionRecorder::number(c.value), c.text) << c.value;

    // Every float a window can give (pixels over a scale) comes back exactly from its text.
    for (int px = 0; px < 2000; px += 7) {
        for (float scale : {1.0f, 1.125f, 1.6666666f, 0.7f, 2.5f}) {
            // For example, 7 pixels at scale 2.5 give 800 - 2.8 = 797.2. Large offsets at small
            // scales go below zero, so negative values are covered too.
            const float v = 800.0f - static_cast<float>(px) / scale;
            const std::string text = SessionRecorder::number(v);
            EXPECT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
            EXPECT_EQ(text.find('e'), std::string::npos) << text;
        }
    }
}

TEST(SessionRecorder, WritesEachEventAtItsFrameWithStepsBetweenAndTheStateAtTheEnd) {
    std::ostringstream out;
    // The first event, at frame 2, sets the starting point. Later steps are differences: 3 - 2 =
    // 1, 10 - 3 = 7, 70 - 10 = 60, 250 - 70 = 180, and finally 360 - 300 = 60.
    SessionRecorder rec(out, 4711);
    rec.touch(2, vq::TouchPhase::Began, {240, 410});  // at the first frame: no step before it
    rec.touch(3, vq::TouchPhase::Moved, {241.5f, 400});
    rec.touch(3, vq::TouchPhase::Ended, {241.5f, 400});  // same boundary: no step 0
    rec.lifecycle(10, true);
    rec.lifecycle(10, false);  // frames do not run in the background
    rec.backKey(70);
    rec.rewarded(250, true);
    rec.rewarded(251, false);
    rec.adsAvailable(251, true);
    rec.screenshot(300, "/tmp/a-replay.png");
    rec.finish(360);
    rec.touch(400, vq::TouchPhase::Began, {1, 1});  // after the end: ignored
    // A second finish adds neither a step nor another state line.
    rec.finish(500);

    EXPECT_EQ(out.str(),
              "# A velquar desktop session. Replay it with: velquar-sim --seed 4711 --script FILE\n"
              "# seed 4711\n"
              "touch down 240 410\n"
              "step 1\n"
              "touch move 241.5 400\n"
              "touch up 241.5 400\n"
              "step 7\n"
              "background\n"
              "foreground\n"
              "step 60\n"
              "key back\n"
              "step 180\n"
              "host rewarded true\n"
              "step 1\n"
              "host rewarded false\n"
              "host ads-available true\n"
              "step 49\n"
              "screenshot /tmp/a-replay.png\n"
              "step 60\n"
              "state\n");
}

TEST(SessionRecorder, ReplayScreenshotsGoBesideTheWindowsOwn) {
    // The suffix goes before the extension of the last path part; the dot in the folder x.y does
    // not count as one.
    const std::pair<const char*, const char*> cases[] = {
        {"shots/velquar-000123.png", "shots/velquar-000123-replay.png"},
        {"/tmp/x.y/shot", "/tmp/x.y/shot-replay"},
        {"a.png", "a-replay.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(desktop::replayScreenshotPath(c.first), c.second);
}

}  // namespace
