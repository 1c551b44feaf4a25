// velquar-sim's invocation, start-up and command protocol, driven as a black box.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "sim_process.h"

namespace simtest {
namespace {

// The index of the first event of this kind (and name, if given) in `lines`, or -1.
int indexOf(const std::vector<Json>& lines, const std::string& kind, const std::string& name = "") {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Json& l = lines[i];
        if (l.value("event", "") != kind) continue;
        // An empty name matches on the kind alone. Otherwise the name may sit in any of four
        // fields, so one helper finds a scene, a host method or a log text. A field that is absent
        // reads as "" and cannot match.
        if (name.empty() || l.value("name", "") == name || l.value("to", "") == name ||
            l.value("method", "") == name || l.value("text", "") == name)
            return int(i);
    }
    return -1;
}

TEST(SimStartUp, LaunchesLikeAHostAndReachesTheMainMenuBeforeTheFirstCommand) {
    // No flags, so this run has a JVM; most of the later tests pass --no-jvm.
    const Output o = run({}, "state\n");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "") << "stderr stays clean when a JVM runs";
    ASSERT_GE(o.lines.size(), 3u);
    // `state` is the only command, so its answer is the last line and the ready line stands just
    // before it.
    EXPECT_EQ(o.lines[o.lines.size() - 2], Json::parse(R"({"ready":true,"frame":2})"));
    // Checked before indexOf runs, because value() throws on JSON that is not an object.
    for (const Json& l : o.lines) ASSERT_TRUE(l.is_object()) << o.out;

    // The application's own start-up: game services sign in first, then the entry scene runs,
    // drops the host's splash screen and hands over to the main menu at once.
    const std::vector<Json>& l = o.lines;
    const int signIn = indexOf(l, "log", "GPS_CONNECTED: 1000");
    const int entry = indexOf(l, "enter", "EntryScene");
    const int splash = indexOf(l, "host", "removeSplashScreen");
    const int toMenu = indexOf(l, "transition", "MainMenu");
    const int leaveEntry = indexOf(l, "exit", "EntryScene");
    const int menu = indexOf(l, "scene", "MainMenu");
    const int connected = indexOf(l, "host", "customMsg");
    // A missing event gives -1, which would pass as "earlier" in the comparisons below (-1 <
    // entry) and then serve as an index into `l`. The test therefore stops here unless all seven
    // were found.
    for (int i : {signIn, entry, splash, toMenu, leaveEntry, menu, connected}) ASSERT_GE(i, 0) << o.out;
    EXPECT_LT(signIn, entry);
    EXPECT_LT(entry, splash);
    EXPECT_LT(splash, toMenu);
    EXPECT_LT(toMenu, leaveEntry);
    EXPECT_LT(leaveEntry, menu);
    EXPECT_EQ(l[toMenu]["seconds"], 0);
    EXPECT_EQ(l[connected]["args"], Json::array({"onConnectionStatusChanged: 1000"}));
    // Every event carries its frame: start-up is frame 0, the menu comes at frame 1.
    EXPECT_EQ(l[entry]["frame"], 0);
    EXPECT_EQ(l[menu]["frame"], 1);

    const Json& state = o.lines.back()["state"];
    EXPECT_EQ(state["scene"], "MainMenu");
    EXPECT_EQ(state["screens"], Json::array({"MainMenu"}));
    EXPECT_EQ(state["score"], 0);
    EXPECT_EQ(state["localSoundOn"], true);
    EXPECT_EQ(state["stored"], Json::object()) << "a fresh data folder holds nothing";
    // The same frame as in the ready line: asking for the state runs no frame.
    EXPECT_EQ(state["frame"], 2);
}

TEST(SimStartUp, WithoutAJvmTheHostIsAbsentButItsNoticesStillGoThroughTheNativeMethods) {
    // The host notices, with and without the JVM: the same custom events and flag.
    const std::string script =
        "host rewarded true\nhost rewarded false\nhost ads-available true\nstate\n"
        "host ads-validate false\nstate\n";
    // One script runs in both set-ups, and only the presence of "host" events may differ between
    // them.
    for (bool jvm : {true, false}) {
        SCOPED_TRACE(jvm ? "with a JVM" : "without a JVM");
        const Output o = run(jvm ? std::vector<std::string>{} : std::vector<std::string>{"--no-jvm"},
                             script);
        ASSERT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(indexOf(o.lines, "host") >= 0, jvm) << "host calls arrive only where a host is";
        std::vector<Json> data;
        std::vector<bool> ads;
        for (const Json& l : o.lines) {
            // The event name must match the emitted text letter for letter; respelling it only
            // here would leave `data` empty.
            if (l.value("event", "") == "custom" && l["name"] == "ON_REWAREDED_AD_FINISHED")
                data.push_back(l["data"]);
            if (l.contains("state")) ads.push_back(l["state"]["adsAvailable"].get<bool>());
        }
        // A reward notice of true arrives as 1, and one of false as null.
        EXPECT_EQ(data, (std::vector<Json>{1, nullptr}));
        // The first `state` follows ads-available true, the second ads-validate false: both
        // notices write the one adsAvailable flag.
        EXPECT_EQ(ads, (std::vector<bool>{true, false}));
    }
}

TEST(SimProtocol, EveryCommandAnswersOneLineAndBadLinesChangeNothing) {
    struct Case {
        const char* command;
        const char* answer;  // the exact answer, or an error prefix after "!"
    };
    // Frames count from 2 (the start-up frames); time is frames x 1/60 s, 3 decimals.
    const Case cases[] = {
        {"step 3", R"({"ok":true,"frame":5,"time":0.083})"},
        {"wait 0.5", R"({"ok":true,"frame":35,"time":0.583})"},
        {"wait 0.01", R"({"ok":true,"frame":36,"time":0.6})"},  // a part of a frame is a frame
        {"wait 0", R"({"ok":true,"frame":36,"time":0.6})"},
        {"step 0", R"({"ok":true,"frame":36,"time":0.6})"},
        {"# a comment", nullptr},
        {"   ", nullptr},
        {"touch down 10 20", R"({"ok":true})"},
        {"touch move 11 21", R"({"ok":true})"},
        {"touch up 11 21", R"({"ok":true})"},
        {"tap 10 10", R"({"ok":true,"frame":37})"},
        {"swipe 10 10 100 100 4", R"({"ok":true,"frame":41})"},
        {"key 35", R"({"ok":true})"},
        {"click noSuchButton", "!no visible button named 'noSuchButton'"},
        {"bogus 1", "!unknown command 'bogus'"},
        {"step", "!usage: step N"},
        {"step -1", "!step:"},
        {"step 1.5", "!step:"},
        {"wait soon", "!wait:"},
        {"touch press 1 1", "!touch:"},
        {"tap 1", "!usage: tap X Y"},
        {"swipe 1 1 2 2 0", "!swipe:"},
        {"key up", "!key:"},
        {"host rewarded maybe", "!host:"},
        {"host lottery true", "!host:"},
        {"screenshot", "!usage: screenshot PATH"},
        {"state extra", "!usage: state"},
        {"step 1", R"({"ok":true,"frame":42,"time":0.7})"},  // nothing above moved the clock
    };
    std::string script;
    std::vector<const Case*> answered;
    for (const Case& c : cases) {
        script += std::string(c.command) + "\n";
        // Rows with a null answer are sent like the others but must print nothing. The pointers
        // stay valid because `cases` outlives `answered`.
        if (c.answer) answered.push_back(&c);
    }
    const Output o = run({"--no-jvm"}, script);
    // Rejected commands do not fail the run: the script holds many, and the exit code is still 0.
    ASSERT_EQ(o.exitCode, 0) << o.err;
    // The answers as printed: compact, "ok" first, numbers in their stable form.
    std::vector<std::string> answers;
    bool ready = false;
    for (std::size_t i = 0; i < o.lines.size(); ++i) {
        // Only lines after the ready line count, and events are dropped because a command may
        // cause some before its answer. The raw text is kept rather than the parsed value, so that
        // key order and number format are compared too.
        if (o.lines[i].contains("ready")) ready = true;
        else if (ready && !o.lines[i].contains("event")) answers.push_back(o.text[i]);
    }
    // Answers and cases are paired by index below, so one line too many or too few would shift
    // every later pair.
    ASSERT_EQ(answers.size(), answered.size()) << o.out;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const Case& c = *answered[i];
        SCOPED_TRACE(c.command);
        if (c.answer[0] == '!') {
            const Json a = Json::parse(answers[i]);
            // rfind(prefix, 0) looks only at position 0, which makes it a "starts with" test. In
            // the next check, `c.answer + 1` steps over the "!" mark, so "!step:" accepts any
            // error that begins with "step:".
            EXPECT_EQ(answers[i].rfind(R"({"ok":false,"error":")", 0), 0u) << answers[i];
            EXPECT_EQ(a["error"].get<std::string>().rfind(c.answer + 1, 0), 0u) << answers[i];
            EXPECT_EQ(a.size(), 2u) << "ok and error only";
        } else {
            EXPECT_EQ(answers[i], c.answer);
        }
    }
}

TEST(SimProtocol, TheRunEndsAtQuitAtTheEndOfInputAndWhenTheGameEndsTheApplication) {
    {
        SCOPED_TRACE("quit: nothing after it runs");
        const Output o = run({"--no-jvm"}, "quit\nstep 5\n");
        EXPECT_EQ(o.exitCode, 0);
        // Had `step 5` run, the last line would be its answer, with a frame and a time in it.
        EXPECT_EQ(o.lines.back(), Json::parse(R"({"ok":true})"));
    }
    {
        SCOPED_TRACE("the back key on the main menu ends the application");
        const Output o = run({"--no-jvm"}, "key back\nstate\n");
        EXPECT_EQ(o.exitCode, 0);
        ASSERT_GE(o.lines.size(), 2u);
        // The end event comes before the answer to the key, still at frame 2, and the `state` that
        // follows gets no answer at all.
        EXPECT_EQ(o.lines[o.lines.size() - 2], Json::parse(R"({"event":"end","frame":2})"));
        EXPECT_EQ(o.lines.back(), Json::parse(R"({"ok":true})")) << "the key's answer is the last line";
    }
    {
        SCOPED_TRACE("end of input; a last line without a newline still runs");
        const Output o = run({"--no-jvm"}, "step 1");
        EXPECT_EQ(o.exitCode, 0);
        // One step from frame 2 gives 3, and 3/60 = 0.05.
        EXPECT_EQ(o.lines.back(), Json::parse(R"({"ok":true,"frame":3,"time":0.05})"));
    }
}

TEST(SimProtocol, InTheBackgroundNoFrameRunsUntilTheApplicationComesBack) {
    const Output o = run({"--no-jvm"}, "background\nstep 10\nwait 1\nforeground\nstep 1\n");
    ASSERT_EQ(o.exitCode, 0);
    // Five commands give five answers, and they are the last five lines only as long as none of
    // these commands prints an event.
    std::vector<Json> tail(o.lines.end() - 5, o.lines.end());
    EXPECT_EQ(tail[0], Json::parse(R"({"ok":true})"));
    EXPECT_EQ(tail[1]["frame"], 2);
    EXPECT_EQ(tail[2]["frame"], 2);
    EXPECT_EQ(tail[3], Json::parse(R"({"ok":true})"));
    // Frames asked for in the background are dropped, not owed: the step after `foreground`
    // reaches 3, not 2 + 10 + 60 + 1 = 73.
    EXPECT_EQ(tail[4]["frame"], 3);
}

TEST(SimInvocation, BadArgumentsExitWith2AndAFailedStartWith1) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* stderrHas;
    };
    // Code 2 is for a command line that is wrong in itself, code 1 for a well-formed one whose
    // folder or script cannot be opened. 4294967296 is 2^32, one more than a 32-bit seed can hold.
    const Case cases[] = {
        {{"--bogus"}, 2, "unknown argument '--bogus'"},
        {{"--seed"}, 2, "--seed"},
        {{"--seed", "-1"}, 2, "--seed"},
        {{"--seed", "4294967296"}, 2, "--seed"},
        {{"--seed", "12x"}, 2, "--seed"},
        {{"--data"}, 2, "--data"},
        {{"--autoplay", "chess"}, 2, "--autoplay"},
        {{"--autoplay", "wave", "--games", "0"}, 2, "--games"},
        {{"--autoplay", "wave", "--script", "x"}, 2, "do not go together"},
        {{"--games", "3"}, 2, "--games goes with --autoplay"},
        {{"--res", "/nonexistent/res"}, 1, "cannot start: no resource folder at /nonexistent/res"},
        {{"--script", "/nonexistent/script.txt"}, 1, "cannot open the script"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const Output o = run(c.args, "");
        EXPECT_EQ(o.exitCode, c.code);
        // Not even the ready line may appear, so a caller reading stdout never takes a failed
        // start for a running game.
        EXPECT_EQ(o.out, "") << "nothing on stdout";
        EXPECT_NE(o.err.find(c.stderrHas), std::string::npos) << o.err;
        // The single line is asked only of failed starts; the number of lines for a bad argument
        // is left open.
        if (c.code == 1) {
            EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << "one line says why";
        }
    }
}

TEST(SimInvocation, AScriptFileRunsLikeStandardInput) {
    TempDir dir;
    const std::string path = dir.path() + "/script.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the simulator opens it.
    std::ofstream(path) << "# two frames\nstep 2\n";
    // Standard input carries a different script on purpose: if it were read, `step 100` would
    // change the output.
    const Output fromFile = run({"--no-jvm", "--script", path}, "step 100\n");
    const Output fromStdin = run({"--no-jvm"}, "# two frames\nstep 2\n");
    EXPECT_EQ(fromFile.exitCode, 0);
    // Comparing the whole output also needs two runs without --seed to print the same text.
    EXPECT_EQ(fromFile.out, fromStdin.out) << "standard input is not read with --script";
    EXPECT_EQ(fromFile.lines.back(), Json::parse(R"({"ok":true,"frame":4,"time":0.067})"));
}

TEST(SimOutput, TheTreeShowsTheRunningSceneAndScreenshotsAreDesignSizedPngs) {
    TempDir dir;
    const std::string png = dir.path() + "/menu.png";
    // One session serves the tree and both screenshots, so the failed one at the end is also shown
    // to leave the process running.
    Session sim({"--no-jvm"});
    const Json tree = sim.tree();
    EXPECT_EQ(tree["class"], "Scene");
    ASSERT_EQ(nodesOfClass(tree, "MainMenu").size(), 1u);
    const std::vector<Json> play = nodesNamed(tree, "btnPlayTap");
    ASSERT_EQ(play.size(), 1u);
    EXPECT_EQ(play[0]["class"], "Button");
    EXPECT_TRUE(play[0]["picture"].is_string());
    for (const char* key : {"x", "y", "z", "box", "world", "visible", "opacity", "scale", "rotation",
                            "actions", "children"})
        EXPECT_TRUE(play[0].contains(key)) << key;
    // box (in the parent) and world agree for a child of the screen's root at the origin.
    const Json& box = play[0]["box"];
    // The left edge plus half the width is the centre, so "world" holds the button's middle: a
    // left edge of 200 and a width of 80 would give 240. The tolerance allows for rounding in the
    // printed numbers.
    EXPECT_NEAR(box[0].get<double>() + box[2].get<double>() / 2, play[0]["world"][0].get<double>(), 0.01);

    const Reply shot = sim.send("screenshot " + png);
    EXPECT_EQ(shot.answer, (Json{{"ok", true}, {"path", png}}));
    std::ifstream f(png, std::ios::binary);
    // 24 bytes reach just past the height: an 8-byte signature, the first chunk's length and type
    // (4 each), then width at offset 16 and height at 20.
    std::string head(24, '\0');
    f.read(head.data(), 24);
    // The read fails both when the file is missing and when it is shorter than 24 bytes.
    ASSERT_TRUE(f) << "no PNG written";
    // The first signature byte is not a letter, so the name starts at index 1.
    EXPECT_EQ(head.substr(1, 3), "PNG");
    // PNG stores its integers with the high byte first. The cast to unsigned char keeps bytes
    // above 127 from turning negative: 480 is stored as 0, 0, 1, 224, and 1 * 256 + 224 = 480.
    auto be32 = [&](int at) {
        auto byte = [&](int i) { return static_cast<unsigned char>(head[at + i]); };
        return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    };
    EXPECT_EQ(be32(16), 480u);
    EXPECT_EQ(be32(20), 800u);

    const Reply bad = sim.send("screenshot " + dir.path() + "/no/such/folder/x.png");
    EXPECT_EQ(bad.answer["ok"], false);
    // A screenshot that could not be written is an answer with ok false, not a failed run.
    EXPECT_EQ(sim.finish(), 0);
}

}  // namespace
}  // namespace simtest
