/*
 * Checks how a list of arguments becomes a desktop::Options, and how the help text is laid out.
 * The parsing tests go through one small wrapper that returns success or failure and hands back
 * the filled options or the error text. Accepted command lines are parsed one after another into
 * the same object, so values left over from an earlier parse would show. Refused ones each get a
 * new object and error string. The help test needs only the usage string and walks it line by
 * line.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using desktop::Options;

// The list starts at the first option, with no program name before it; `{}` stands for an empty
// command line.
bool parse(const std::vector<std::string>& args, Options& out, std::string& error) {
    return desktop::parseOptions(args, out, error);
}

TEST(Options, EveryOptionLandsInItsField) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse({"--data", "/d", "--seed", "4294967295", "--record", "r.txt", "--res", "/r", "--window",
                       "600x900", "--no-vsync", "--fast", "--software", "--no-jvm", "--host-jar", "h.jar", "--script",
                       "s.txt", "--script-fingers", "--screenshot-at", "12", "a.png", "--screenshot-at", "3", "b.png", "--shots", "/s",
                       "--state-out", "st.json", "--jvm-option", "-Xcheck:jni", "--jvm-option", "-Xint"},
                      o, error))
        << error;
    EXPECT_EQ(o.dataDir, "/d");
    EXPECT_TRUE(o.seedGiven);
    // 2^32 - 1, the largest seed taken: 4294967296 is among the refused values below.
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.recordPath, "r.txt");
    EXPECT_EQ(o.resDir, "/r");
    EXPECT_EQ(o.width, 600);
    EXPECT_EQ(o.height, 900);
    EXPECT_FALSE(o.vsync);
    EXPECT_TRUE(o.fast);
    EXPECT_TRUE(o.software);
    EXPECT_FALSE(o.java);
    EXPECT_EQ(o.hostJar, "h.jar");
    EXPECT_EQ(o.scriptPath, "s.txt");
    EXPECT_TRUE(o.scriptFingers);
    // A repeated option adds to its list in the order given: frame 12 stays ahead of frame 3,
    // unsorted.
    ASSERT_EQ(o.screenshotsAt.size(), 2u);
    EXPECT_EQ(o.screenshotsAt[0], (std::pair<std::uint64_t, std::string>{12, "a.png"}));
    EXPECT_EQ(o.screenshotsAt[1], (std::pair<std::uint64_t, std::string>{3, "b.png"}));
    EXPECT_EQ(o.shotsDir, "/s");
    EXPECT_EQ(o.statePath, "st.json");
    EXPECT_EQ(o.jvmOptions, (std::vector<std::string>{"-Xcheck:jni", "-Xint"}));

    // Tested apart from the long command line because --render-driver is refused together with
    // --software.
    EXPECT_EQ(o.renderDriver, "");
    ASSERT_TRUE(parse({"--render-driver", "opengles2"}, o, error)) << error;
    EXPECT_EQ(o.renderDriver, "opengles2");
    // The first parse set this to true in the same object, so parsing has to start again from the
    // defaults.
    EXPECT_FALSE(o.software);

    ASSERT_TRUE(parse({}, o, error));
    EXPECT_FALSE(o.seedGiven);
    EXPECT_TRUE(o.java);
    EXPECT_TRUE(o.vsync);
    EXPECT_EQ(o.width, 0);
}

TEST(Options, BadCommandLinesAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        const char* expect;  // part of the message
    };
    // An absent value and an empty one give the same message. A number must be valid to its last
    // character, so 12abc fails, and both window sides must be above zero.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--data"}, "--data wants a value"},
        {{"--data", ""}, "--data wants a value"},
        {{"--seed", "-1"}, "--seed wants a whole number"},
        {{"--seed", "12abc"}, "--seed wants a whole number"},
        {{"--seed", "4294967296"}, "--seed wants a whole number"},
        {{"--window", "600"}, "--window wants WIDTHxHEIGHT"},
        {{"--window", "0x800"}, "--window wants WIDTHxHEIGHT"},
        {{"--window", "600x-8"}, "--window wants WIDTHxHEIGHT"},
        {{"--screenshot-at", "12"}, "--screenshot-at wants FRAME PATH"},
        {{"--screenshot-at", "soon", "a.png"}, "--screenshot-at wants a frame number"},
        {{"--render-driver"}, "--render-driver wants a value"},
        {{"--software", "--render-driver", "opengles2"}, "--software and --render-driver"},
    };
    for (const Case& c : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(parse(c.args, o, error)) << c.args[0];
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    }
}

// --help: every option's text starts in one column; an option too long for it has its text two
// spaces after it, and a text continued on the next line starts in the column.
TEST(Options, TheHelpTextsLineUp) {
    const std::string usage = desktop::usageText();
    constexpr std::size_t kColumn = 19;
    int options = 0;
    std::size_t from = 0;
    // `from = end + 1` also runs on `continue`, so skipped lines still advance the search.
    for (std::size_t end; (end = usage.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = usage.substr(from, end - from);
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos || first == 0 || line[first] == '[') continue;  // synopsis
        SCOPED_TRACE(line);
        if (line.compare(first, 2, "--") != 0) {
            EXPECT_EQ(first, kColumn);  // a continued text
            continue;
        }
        ++options;
        // The column counts from 0: index 18 must be a space and index 19 the text's first
        // character. The size check keeps both reads inside the line.
        if (line.size() > kColumn && line[kColumn - 1] == ' ' && line[kColumn] != ' ') continue;
        // Not in the column: only an option too long for it, with its text two spaces after it.
        const std::size_t gap = line.find("  ", first);
        ASSERT_NE(gap, std::string::npos) << "no text column";
        // An option ending just before index 17 would put its text at 19, in the column; from 18
        // on, the text lands at 20 or later.
        EXPECT_GT(gap + 2, kColumn) << "the text is off the column";
    }
    // Without this, a usage text whose lines were all skipped would pass unchecked.
    EXPECT_GT(options, 15);
}

}  // namespace
