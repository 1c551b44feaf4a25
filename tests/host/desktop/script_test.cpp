#include "script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/commands.h"
#include "vq/director.h"

namespace {

using desktop::ScriptOp;
using desktop::ScriptPlayer;

// Writes down what the script did, with the boundary it did it at. Events "pushed" are only
// handled by the platform between run() calls: `settled` tells whether they were.
class FakeTarget : public desktop::ScriptTarget {
public:
    void touch(vq::TouchPhase phase, vq::Vec2 p) override {
        const char* name = phase == vq::TouchPhase::Began ? "down" : phase == vq::TouchPhase::Moved ? "move" : "up";
        add(std::string(name) + " " + num(p.x) + " " + num(p.y));
        settled = false;
    }
    void backKey() override { add("back"), settled = false; }
    void focus(bool focused) override { add(focused ? "foreground" : "background"), settled = false; }
    void screenshot(const std::string& path) override { add("screenshot " + path + (settled ? "" : " UNSETTLED")); }
    bool buttonCentre(const std::string& name, vq::Vec2& centre) override {
        add("find " + name + (settled ? "" : " UNSETTLED"));
        if (name != "btnPlayTap") return false;
        centre = {240, 410};
        return true;
    }
    void state() override { add(std::string("state") + (settled ? "" : " UNSETTLED")); }
    void quit() override { add("quit"); }

    static std::string num(float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    }
    void add(const std::string& what) { log.push_back(std::to_string(boundary) + ": " + what); }

    int boundary = 0;
    bool settled = true;
    std::vector<std::string> log;
};

// Runs the script the way the platform does: at each boundary, newBoundary, then run() and the
// pushed events in turn for as long as run() asks.
std::vector<std::string> play(const std::string& text, int boundaries = 400) {
    std::vector<std::string> errors;
    FakeTarget target;
    ScriptPlayer player(desktop::parseScript(text, errors), target);
    EXPECT_TRUE(errors.empty()) << errors.front();
    for (target.boundary = 2; target.boundary < boundaries && !player.finished(); ++target.boundary) {
        player.newBoundary();
        bool more = true;
        while (more) {
            more = player.run();
            target.settled = true;  // the platform handled what was pushed
        }
    }
    return target.log;
}

TEST(Script, CommandsLandAtTheFramesTheHeadlessDriverWouldRunThemAt) {
    // The first command runs at frame 2; step N and wait S leave N frames (ceil(S*60)) between.
    EXPECT_EQ(play("# comment\n\nstep 3\ntouch down 10 20\nwait 0.05\ntouch move 11 21.5\nstep 0\ntouch up 11 21.5\n"),
              (std::vector<std::string>{"5: down 10 20", "8: move 11 21.5", "8: up 11 21.5", "8: quit"}));
    // tap: down, one frame, up. swipe: down, then N moves with one frame before each, the last at
    // the end point, then up there.
    EXPECT_EQ(play("tap 5 6\nswipe 0 0 30 60 3\n"),
              (std::vector<std::string>{"2: down 5 6", "3: up 5 6", "3: down 0 0", "4: move 10 20", "5: move 20 40",
                                        "6: move 30 60", "6: up 30 60", "6: quit"}));
    EXPECT_EQ(play("key back\nkey 6\nbackground\nstep 2\nforeground\nquit\ntap 1 1\n"),
              (std::vector<std::string>{"2: back", "2: back", "2: background", "4: foreground", "4: quit"}));
}

TEST(Script, LookupsAndPicturesWaitForTheInputPushedBeforeThem) {
    // A click is a tap at the button's centre; the button is looked up, and the screenshot and
    // state taken, only once the earlier events of that boundary reached the game.
    EXPECT_EQ(play("touch down 1 2\nclick btnPlayTap\nscreenshot /tmp/x.png\nstate\nclick btnNope\nwait 1\n"),
              (std::vector<std::string>{"2: down 1 2", "2: find btnPlayTap", "2: down 240 410", "3: up 240 410",
                                        "3: screenshot /tmp/x.png", "3: state", "3: find btnNope", "63: quit"}));
}

TEST(Script, BadLinesAreNamedAndSkipped) {
    const char* text =
        "step\n"             // 1
        "step -1\n"          // 2
        "wait soon\n"        // 3
        "touch sideways 1 2\n"  // 4
        "touch down 1\n"     // 5
        "tap 1 2 3\n"        // 6
        "swipe 0 0 1 1 0\n"  // 7
        "key 7\n"            // 8
        "click\n"            // 9
        "tree\n"             // 10
        "host rewarded true\n"  // 11
        "dance\n"            // 12
        "step 2\n"           // 13: good
        "touch up 1 nan\n";  // 14
    std::vector<std::string> errors;
    const std::vector<ScriptOp> ops = desktop::parseScript(text, errors);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].kind, ScriptOp::Kind::Step);
    EXPECT_EQ(ops[0].frames, 2u);
    EXPECT_EQ(ops[0].line, 13);
    ASSERT_EQ(errors.size(), 13u);
    const int lines[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14};
    for (std::size_t i = 0; i < errors.size(); ++i)
        EXPECT_EQ(errors[i].rfind("line " + std::to_string(lines[i]) + ": ", 0), 0u) << errors[i];
}

// The window reads velquar-sim's parser, with its limits, and refuses only what it has no use
// for: each line alone, accepted or named as bad.
TEST(Script, TheWindowReadsTheSimsLanguageWithTheSimsLimits) {
    struct Case {
        const char* line;
        bool ok;
    } cases[] = {
        {"wait 1500000", true},               // the sim's limit: 1666666 seconds
        {"wait 1666667", false},
        {"swipe 0 0 1 1 200000", true},       // the sim's limit: 1e8 moves
        {"swipe 0 0 1 1 100000001", false},
        {"step 100000000", true},
        {"step 100000001", false},            // not 9 digits: 1e8 frames
        {"tap 1000000 0", true},
        {"tap 1000001 0", false},             // no coordinate beyond a million design units
        {"click btnPlay Tap", false},         // a button name is one word
        {"screenshot /tmp/a b.png", true},    // a path may hold spaces
        {"touch cancel 1 2", false},          // the window has one pointer
        {"touch down 1 2 3", false},
        {"seed 5", false},                    // the window's seed is --seed
        {"key 35", false},
        {"key 6", true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        const std::vector<ScriptOp> ops = desktop::parseScript(std::string(c.line) + "\n", errors);
        EXPECT_EQ(errors.size(), c.ok ? 0u : 1u) << c.line << (errors.empty() ? "" : ": " + errors[0]);
        EXPECT_EQ(ops.empty(), !c.ok) << c.line;
    }
}

TEST(Script, ALongSwipeIsMadeOneMoveAtATime) {
    std::vector<std::string> errors;
    EXPECT_EQ(desktop::parseScript("swipe 0 0 100 0 100000000\n", errors).size(), 1u);
    const std::vector<std::string> log = play("swipe 0 0 100 0 100000000\n", 6);
    EXPECT_EQ(log, (std::vector<std::string>{"2: down 0 0", "3: move 0.000001 0", "4: move 0.000002 0",
                                             "5: move 0.000003 0"}));
}

TEST(Script, AWaitTakesTheFramesOfTheRateTheGameSet) {
    vq::Director& director = vq::Director::instance();
    const double before = director.animationInterval();
    director.setAnimationInterval(1.0 / 30);
    const std::vector<std::string> log = play("wait 1\ntouch down 1 1\n");
    director.setAnimationInterval(before);
    EXPECT_EQ(log, (std::vector<std::string>{"32: down 1 1", "32: quit"}));
}

}  // namespace

// The window reads its script as the sim reads its input: line by line within the same bound, so
// a file with no newline is refused at its first long line rather than read whole.
TEST(Script, AScriptFileIsReadWithinTheSimsLineBound) {
    struct Case {
        const char* what;
        std::string content;  // empty: the file does not exist
        bool read;
        const char* reason;
    };
    const std::string longLine(driver::kMaxLineBytes + 1, 'x');
    const Case cases[] = {
        {"a plain script", "step 2\n# a comment\ntap 240 300", true, ""},
        {"a missing file", "", false, "cannot read the script"},
        {"a line past the bound", "step 1\n" + longLine + "\nstep 1\n", false, "line 2 is longer than"},
    };
    const std::string path = ::testing::TempDir() + "velquar-script-read.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path.c_str());
        if (!c.content.empty()) {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(c.content.data(), 1, c.content.size(), f);
            std::fclose(f);
        }
        std::string text, why;
        EXPECT_EQ(desktop::readScriptFile(path, text, why), c.read);
        if (c.read) {
            EXPECT_EQ(text, "step 2\n# a comment\ntap 240 300\n");
        } else {
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        }
    }
    std::remove(path.c_str());
    std::string text, why;
    EXPECT_FALSE(desktop::readScriptFile("/dev/zero", text, why));
    EXPECT_LE(text.size(), driver::kMaxLineBytes);
}
