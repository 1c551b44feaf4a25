// The command language both drivers read: its limits, the frames a wait takes at the running
// game's rate, where a swipe's moves touch, and numbers read the same in any locale.
#include "driver/commands.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "temp_dir.h"
#include "vq/director.h"

namespace {

struct Parsed {
    driver::ParseResult result;
    driver::Command command;
    std::string error;
};

Parsed parse(const std::string& line) {
    Parsed p;
    p.result = driver::parseCommand(line, p.command, p.error);
    return p;
}

// One set of limits for velquar-sim and the window: whatever a typo asks for, a command runs at
// most 1e8 frames, and no coordinate is beyond a million design units.
TEST(Commands, TheLimitsBoundEveryNumberThatSizesWork) {
    struct Case {
        const char* line;
        bool ok;
    } cases[] = {
        {"step 100000000", true},          {"step 100000001", false},
        {"wait 1666666", true},            {"wait 1666667", false},
        {"wait -0.5", false},              {"swipe 0 0 1 1 100000000", true},
        {"swipe 0 0 1 1 100000001", false}, {"tap 1000000 -1000000", true},
        {"tap 1000001 0", false},          {"touch down 0 1e7", false},
        {"touch move 1 2 1000", true},     {"touch move 1 2 1001", false},
        {"key 100000", true},              {"key 100001", false},
        {"seed 4294967295", true},         {"seed 4294967296", false},
        {"tap inf 0", false},              {"tap 0 nan", false},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.line);
        EXPECT_EQ(p.result, c.ok ? driver::ParseResult::Command : driver::ParseResult::Error)
            << c.line << ": " << p.error;
        if (!c.ok) {
            EXPECT_FALSE(p.error.empty()) << c.line;
        }
    }
}

// The frames a wait takes come from the frame interval the game set: at the game's 1/60 s the
// same numbers as ceil(S * 60 - 1e-6), bit for bit.
TEST(Commands, AWaitTakesTheFramesOfTheRunningGamesRate) {
    vq::Director& director = vq::Director::instance();
    const double before = director.animationInterval();
    director.setAnimationInterval(1.0 / 60);
    EXPECT_EQ(driver::framesPerSecond(), 60.0);
    EXPECT_EQ(driver::framesForSeconds(0.05), 3);
    EXPECT_EQ(driver::framesForSeconds(0.01), 1);  // a part of a frame is a frame
    EXPECT_EQ(driver::framesForSeconds(0), 0);
    EXPECT_EQ(driver::framesForSeconds(1666666), 99999960);
    director.setAnimationInterval(1.0 / 30);
    EXPECT_EQ(driver::framesForSeconds(1), 30);
    EXPECT_EQ(driver::framesForSeconds(0.05), 2);
    director.setAnimationInterval(before);
}

TEST(Commands, ASwipesMovesAreEvenlySpacedAndTheLastIsTheEndPoint) {
    const vq::Vec2 from{0, 0}, to{30, 60};
    EXPECT_EQ(driver::swipePoint(from, to, 1, 3), (vq::Vec2{10, 20}));
    EXPECT_EQ(driver::swipePoint(from, to, 2, 3), (vq::Vec2{20, 40}));
    EXPECT_EQ(driver::swipePoint(from, to, 3, 3), to);
    // The longest swipe still moves toward the end point in its last steps.
    const vq::Vec2 far{1e6f, 0};
    EXPECT_EQ(driver::swipePoint({0, 0}, far, 100000000, 100000000), far);
    EXPECT_NEAR(driver::swipePoint({0, 0}, far, 50000000, 100000000).x, 5e5f, 0.1f);
}

// Whatever locale the process runs in (a JVM takes the user's), "240.5" stays 240.5 where the
// locale writes decimal commas. The locale is made from the system's sources into a folder of the
// test's.
TEST(Commands, NumbersReadTheSameInALocaleWithDecimalCommas) {
    testsupport::TempDir dir;
    const std::string make = "localedef -i de_DE -f UTF-8 '" + dir.path() + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here";
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ::setenv("LOCPATH", dir.path().c_str(), 1);
    const bool set = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    ::unsetenv("LOCPATH");
    if (!set) GTEST_SKIP() << "the locale made does not load";
    EXPECT_EQ(std::strtod("0,5", nullptr), 0.5) << "the locale writes decimal commas";
    const Parsed wait = parse("wait 0.5");
    const Parsed tap = parse("tap 240.5 10.25");
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_EQ(wait.result, driver::ParseResult::Command) << wait.error;
    EXPECT_EQ(wait.command.seconds, 0.5);
    ASSERT_EQ(tap.result, driver::ParseResult::Command) << tap.error;
    EXPECT_EQ(tap.command.x1, 240.5);
    EXPECT_EQ(tap.command.y1, 10.25);
}

}  // namespace
