// The velquar program in a window on a virtual X display of each test's own: played by a script
// on SDL's event queue and by real mouse and keyboard input through the X server (xdotool), its
// window's pixels compared with velquar-sim's pictures of the same frames, and its recordings
// replayed in velquar-sim to the same state.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_fixture.h"

namespace {

using desktoptest::countOf;
using desktoptest::fileExists;
using desktoptest::readFile;
using desktoptest::RunResult;
using nlohmann::json;

// From the main menu through the knife selector into the tapping game, the tutorial showing.
const char* const kToGameplay =
    "wait 1\n"
    "click btnPlayTap\n"
    "wait 1\n"
    "click btnSelect\n"
    "wait 2.5\n";
const char* const kThrow = "tap 240 60\nwait 0.7\n";

bool hasScreen(const json& state, const std::string& name) {
    for (const auto& s : state.at("screens"))
        if (s == name) return true;
    return false;
}

std::vector<json> jsonLines(const std::string& text) {
    std::vector<json> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] != '{') continue;
        json j = json::parse(line, nullptr, false);
        if (!j.is_discarded()) lines.push_back(std::move(j));
    }
    return lines;
}

std::vector<json> statesIn(const std::string& text) {
    std::vector<json> states;
    for (const json& j : jsonLines(text))
        if (j.contains("state")) states.push_back(j.at("state"));
    return states;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Script lines "touch down X Y" of a recording, as numbers.
std::vector<std::pair<float, float>> downsIn(const std::string& recording) {
    std::vector<std::pair<float, float>> downs;
    std::istringstream in(recording);
    std::string line;
    while (std::getline(in, line)) {
        float x = 0, y = 0;
        if (std::sscanf(line.c_str(), "touch down %f %f", &x, &y) == 2) downs.emplace_back(x, y);
    }
    return downs;
}

// The frames stepped between the last line starting with `before` ahead of the line `line`, and
// that line; -1 if there is none.
long framesBefore(const std::string& recording, const std::string& before, const std::string& line) {
    const std::size_t at = recording.find("\n" + line + "\n");
    if (at == std::string::npos) return -1;
    const std::size_t from = recording.rfind("\n" + before, at);
    if (from == std::string::npos) return -1;
    std::istringstream in(recording.substr(from + 1, at - from));
    std::string l;
    long frames = 0;
    while (std::getline(in, l)) {
        long n = 0;
        if (std::sscanf(l.c_str(), "step %ld", &n) == 1) frames += n;
    }
    return frames;
}

// Where the sim's replay puts its picture of a window screenshot.
std::string replayOf(const std::string& shot) { return shot.substr(0, shot.size() - 4) + "-replay.png"; }

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp.path().empty()) << "no temporary folder";
        std::string error;
        ASSERT_TRUE(display.start(error)) << error;
    }

    // The environment of every program run: the test's own display, no Wayland, a private data
    // home, and an audio driver that cannot open so that every machine falls back to silence.
    std::vector<std::string> env() const {
        return {"DISPLAY=" + display.name(), "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=",
                "XDG_DATA_HOME=" + tmp.file("xdg"), "SDL_AUDIODRIVER=none-such"};
    }

    RunResult velquar(const std::string& script, std::vector<std::string> extra, double seconds = 240,
                      const std::vector<std::string>& moreEnv = {}) {
        const std::string path = tmp.file("script-" + std::to_string(++runs) + ".txt");
        EXPECT_TRUE(desktoptest::writeFile(path, script));
        std::vector<std::string> argv{VQ_DESKTOP_BIN, "--script", path};
        argv.insert(argv.end(), extra.begin(), extra.end());
        std::vector<std::string> environment = env();
        environment.insert(environment.end(), moreEnv.begin(), moreEnv.end());
        RunResult r = desktoptest::run(argv, environment, seconds, tmp.path());
        EXPECT_FALSE(r.timedOut) << "velquar did not end; its log:\n" << r.err;
        return r;
    }

    RunResult sim(const std::string& scriptPath, std::uint32_t seed, const std::string& dataDir) {
        RunResult r = desktoptest::run({VQ_SIM_BIN, "--seed", std::to_string(seed), "--data", dataDir, "--script",
                                        scriptPath},
                                       env(), 240, tmp.path());
        EXPECT_FALSE(r.timedOut) << "velquar-sim did not end";
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r;
    }

    // How many throws after kToGameplay end the game with this seed, asked of velquar-sim (the
    // headless run of the same frames): the first throw that cuts nothing ends it.
    int throwsToGameOver(std::uint32_t seed, const std::string& prefix = kToGameplay) {
        const std::string path = tmp.file("plan.txt");
        desktoptest::writeFile(path, prefix + repeat(std::string(kThrow) + "state\n", 25));
        const std::vector<json> states = statesIn(sim(path, seed, tmp.file("plan-data")).out);
        for (std::size_t i = 0; i < states.size(); ++i)
            if (hasScreen(states[i], "GameOver")) return static_cast<int>(i) + 1;
        ADD_FAILURE() << "no game over in 25 throws with seed " << seed;
        return 25;
    }

    // The window's gameplay.png against the sim's replay pictures of the same frame and of the
    // menu (menu.png): near the one, far from the other.
    void expectTheSimsGameplayFrame() {
        vq::Image window, same, menu;
        ASSERT_TRUE(desktoptest::loadPng(tmp.file("gameplay.png"), window));
        ASSERT_TRUE(desktoptest::loadPng(replayOf(tmp.file("gameplay.png")), same));
        ASSERT_TRUE(desktoptest::loadPng(replayOf(tmp.file("menu.png")), menu));
        ASSERT_EQ(window.width, 480);
        ASSERT_EQ(window.height, 800);
        EXPECT_GT(desktoptest::greySpread(window), 20) << "a blank window";
        const double toGameplay = desktoptest::designAreaDifference(window, 1, 0, 0, same);
        const double toMenu = desktoptest::designAreaDifference(window, 1, 0, 0, menu);
        EXPECT_LT(toGameplay, 8) << "the window is not the gameplay frame the sim drew";
        EXPECT_GT(toMenu, 4 * toGameplay + 10) << "gameplay and menu cannot be told apart";
    }

    desktoptest::TempDir tmp;
    desktoptest::VirtualDisplay display;
    int runs = 0;
};

TEST_F(WindowTest, AScriptedTappingGameShowsTheGameplayAndReplaysInTheSimToTheSameState) {
    const std::uint32_t seed = 11;
    const int throws = throwsToGameOver(seed);  // a screenshot steps no frame: same timing
    const std::string script = std::string("wait 1\nscreenshot ") + tmp.file("menu.png") + "\n" + kToGameplay +
                               "screenshot " + tmp.file("gameplay.png") + "\n" + repeat(kThrow, throws) +
                               "wait 1\nbackground\nstep 30\nforeground\nwait 0.5\n";
    const RunResult r = velquar(script, {"--fast", "--seed", std::to_string(seed), "--data", tmp.file("data"),
                                         "--record", tmp.file("rec.txt"), "--state-out", tmp.file("state.json")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(countOf(r.err, "running silent"), 1) << "the silent fallback is logged once";

    const json state = json::parse(readFile(tmp.file("state.json")));
    EXPECT_EQ(state.at("scene"), "GamePlayScene");
    EXPECT_TRUE(hasScreen(state, "GameOver")) << state.dump();

    // The recording holds the taps as the game got them, in design units (480 x 800 window:
    // one pixel per unit), and the background stopped the frames.
    const std::string recording = readFile(tmp.file("rec.txt"));
    const auto downs = downsIn(recording);
    ASSERT_EQ(downs.size(), static_cast<std::size_t>(2 + throws)) << recording;
    EXPECT_EQ(downs[0], std::make_pair(240.0f, 410.0f));  // btnPlayTap
    EXPECT_EQ(downs[1], std::make_pair(240.0f, 200.0f));  // btnSelect
    for (int i = 0; i < throws; ++i) EXPECT_EQ(downs[2 + i], std::make_pair(240.0f, 60.0f));
    EXPECT_NE(recording.find("background\nforeground\n"), std::string::npos) << recording;

    // Replayed headless with the same seed: the same final state, and pictures of the same frames.
    const RunResult replay = sim(tmp.file("rec.txt"), seed, tmp.file("replay-data"));
    const std::vector<json> replayed = statesIn(replay.out);
    ASSERT_FALSE(replayed.empty()) << replay.out;
    EXPECT_EQ(replayed.back(), state);

    expectTheSimsGameplayFrame();
}

// The phone draws through OpenGL ES 2: SDL's opengles2 driver (Mesa's, here) draws the frame the
// sim draws, as closely as the default driver does.
TEST_F(WindowTest, TheOpenGlEs2DriverDrawsTheFrameTheSimDraws) {
    const std::uint32_t seed = 11;
    const std::string script = std::string("wait 1\nscreenshot ") + tmp.file("menu.png") + "\n" + kToGameplay +
                               "screenshot " + tmp.file("gameplay.png") + "\n" + kThrow;
    const RunResult r = velquar(script, {"--fast", "--render-driver", "opengles2", "--seed", std::to_string(seed),
                                         "--data", tmp.file("data"), "--record", tmp.file("rec.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(", renderer opengles2, "), std::string::npos) << r.err;
    sim(tmp.file("rec.txt"), seed, tmp.file("replay-data"));
    expectTheSimsGameplayFrame();
}

// By default the window draws through the engine's own GL ES 2 canvas, and its frames are SDL's
// renderer's: the same menu and the same game after a cut (particles, streak, labels), the bars
// of a window of another shape (600 x 900) filled the same way.
TEST_F(WindowTest, TheDefaultGlEs2CanvasDrawsTheFramesSdlsRendererDraws) {
    const std::uint32_t seed = 11;
    auto shots = [&](const std::string& name, std::vector<std::string> driver) {
        const std::string script = std::string("wait 1\nscreenshot ") + tmp.file(name + "-menu.png") + "\n" +
                                   kToGameplay + kThrow + "screenshot " + tmp.file(name + "-game.png") + "\n";
        std::vector<std::string> args{"--fast", "--window", "600x900", "--seed", std::to_string(seed), "--data",
                                      tmp.file(name + "-data")};
        args.insert(args.end(), driver.begin(), driver.end());
        return velquar(script, args);
    };
    const RunResult canvas = shots("canvas", {});
    ASSERT_EQ(canvas.exitCode, 0) << canvas.err;
    EXPECT_NE(canvas.err.find(", renderer gles2-canvas, "), std::string::npos) << canvas.err;
    const RunResult sdl = shots("sdl", {"--render-driver", "opengl"});
    ASSERT_EQ(sdl.exitCode, 0) << sdl.err;
    EXPECT_NE(sdl.err.find(", renderer opengl, "), std::string::npos) << sdl.err;

    for (const std::string frame : {"menu", "game"}) {
        vq::Image ours, theirs;
        ASSERT_TRUE(desktoptest::loadPng(tmp.file("canvas-" + frame + ".png"), ours)) << frame;
        ASSERT_TRUE(desktoptest::loadPng(tmp.file("sdl-" + frame + ".png"), theirs)) << frame;
        ASSERT_EQ(ours.width, 600);
        ASSERT_EQ(ours.height, 900);
        EXPECT_GT(desktoptest::greySpread(ours), 20) << frame << ": a blank window";
        // The whole window, bars included; rounding may differ by a step here and there.
        EXPECT_LT(desktoptest::designAreaDifference(ours, 1, 0, 0, theirs), 0.5) << frame;
    }
    vq::Image menu, game;
    ASSERT_TRUE(desktoptest::loadPng(tmp.file("canvas-menu.png"), menu));
    ASSERT_TRUE(desktoptest::loadPng(tmp.file("canvas-game.png"), game));
    EXPECT_GT(desktoptest::designAreaDifference(game, 1, 0, 0, menu), 10) << "menu and game cannot be told apart";
}

// A machine without an OpenGL driver still gets a window: SDL's renderer draws it (here its
// software renderer), and it is the frame the sim draws.
TEST_F(WindowTest, WithoutAnOpenGlDriverTheWindowFallsBackToSdlsRenderer) {
    const std::uint32_t seed = 11;
    const std::string script = std::string("wait 1\nscreenshot ") + tmp.file("menu.png") + "\n" + kToGameplay +
                               "screenshot " + tmp.file("gameplay.png") + "\n" + kThrow;
    // The failed dlopen leaves glibc's dlerror message in thread-local storage, which
    // LeakSanitizer does not see as reachable: not ours to free.
    const std::string suppressions = tmp.file("lsan.supp");
    ASSERT_TRUE(desktoptest::writeFile(suppressions, "leak:_dlerror_run\n"));
    const RunResult r = velquar(script,
                                {"--fast", "--seed", std::to_string(seed), "--data", tmp.file("data"), "--record",
                                 tmp.file("rec.txt")},
                                240,
                                {"SDL_OPENGL_LIBRARY=" + tmp.file("none/libGL.so.1"),
                                 "SDL_VIDEO_EGL_DRIVER=" + tmp.file("none/libEGL.so.1"),
                                 "LSAN_OPTIONS=suppressions=" + suppressions + ":print_suppressions=0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(countOf(r.err, "SDL's renderer draws"), 1) << r.err;
    EXPECT_NE(r.err.find(", renderer software, "), std::string::npos) << r.err;
    sim(tmp.file("rec.txt"), seed, tmp.file("replay-data"));
    expectTheSimsGameplayFrame();
}

TEST_F(WindowTest, RealMouseAndKeyboardInputThroughTheWindowSystem) {
    const std::uint32_t seed = 5;
    desktoptest::Child game;
    const std::string log = tmp.file("velquar.err");
    ASSERT_TRUE(game.start({VQ_DESKTOP_BIN, "--seed", std::to_string(seed), "--data", tmp.file("data"), "--window",
                            "600x900", "--record", tmp.file("rec.txt"), "--state-out", tmp.file("state.json"),
                            "--shots", tmp.path()},
                           env(), tmp.file("velquar.out"), log));
    auto xdotool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        const RunResult r = desktoptest::run(args, env(), 30, tmp.path());
        EXPECT_EQ(r.exitCode, 0) << "xdotool " << args[1] << ": " << r.err;
        return r.out;
    };
    auto awaitLog = [&](const std::string& text) {
        const bool seen = desktoptest::waitForText(log, text, 60);
        EXPECT_TRUE(seen) << "no '" << text << "' in the log:\n" << readFile(log);
        return seen;
    };

    ASSERT_TRUE(awaitLog("MainMenu enters"));
    // By class: with a JVM in the process, SDL's WM_NAME comes out in an encoding xdotool cannot
    // read (window managers read _NET_WM_NAME, which is right).
    std::string window = xdotool({"search", "--sync", "--classname", "^velquar$"});
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty());
    // 600 x 900: one scale of 1.125, the design area 540 wide with 30-pixel borders left and right.
    auto click = [&](int px, int py) {
        xdotool({"mousemove", "--window", window, std::to_string(px), std::to_string(py)});
        xdotool({"click", "1"});
    };
    // A loaded machine may run the frames slower than the clock: a click that came before its
    // button was ready is made again.
    auto clickUntil = [&](int px, int py, const std::string& text) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            click(px, py);
            if (desktoptest::waitForText(log, text, 5)) return true;
        }
        ADD_FAILURE() << "no '" << text << "' in the log:\n" << readFile(log);
        return false;
    };
    desktoptest::sleepSeconds(0.5);
    ASSERT_TRUE(clickUntil(300, 439, "KnifeSelector enters"));  // design (240, 409.8): btnPlayTap
    desktoptest::sleepSeconds(1.0);
    ASSERT_TRUE(clickUntil(300, 675, "UserExperience enters"));  // design (240, 200): btnSelect
    desktoptest::sleepSeconds(0.5);

    // Another window takes the focus: the game goes to the background, and comes back with it.
    const unsigned long id = std::stoul(window);
    ASSERT_TRUE(desktoptest::setInputFocus(display.name(), id));
    desktoptest::sleepSeconds(0.3);
    ASSERT_TRUE(desktoptest::setInputFocus(display.name(), 0));
    ASSERT_TRUE(awaitLog("desktop: frame") && desktoptest::waitForText(tmp.file("rec.txt"), "background\n", 30))
        << readFile(tmp.file("rec.txt"));
    desktoptest::sleepSeconds(0.5);  // frozen meanwhile
    ASSERT_TRUE(desktoptest::setInputFocus(display.name(), id));
    ASSERT_TRUE(desktoptest::waitForText(tmp.file("rec.txt"), "foreground\n", 30));

    // A resize keeps the whole design visible: 800 x 800 gives scale 1 and 160-pixel borders.
    xdotool({"windowsize", window, "800", "800"});
    ASSERT_TRUE(awaitLog("window resized to 800x800"));
    // Escape is the back key: it pauses the game, and again resumes it.
    xdotool({"key", "--window", window, "Escape"});
    ASSERT_TRUE(awaitLog("PopupGamePause enters"));
    desktoptest::sleepSeconds(0.5);
    xdotool({"key", "--window", window, "Escape"});
    ASSERT_TRUE(awaitLog("PopupGamePause leaves"));
    for (int i = 0; i < 3; ++i) {
        click(400, 740);  // design (240, 60): a throw
        desktoptest::sleepSeconds(0.8);
    }
    xdotool({"key", "--window", window, "F12"});
    ASSERT_TRUE(awaitLog("desktop: screenshot of frame"));
    desktoptest::sleepSeconds(0.3);
    game.signal(SIGTERM);  // as closing the window: SDL turns it into a quit
    int code = -1;
    ASSERT_TRUE(game.wait(60, code)) << "velquar did not end on SIGTERM";
    ASSERT_EQ(code, 0) << readFile(log);

    // Mouse pixels became design units through the show-all mapping, before and after the resize.
    const std::string recording = readFile(tmp.file("rec.txt"));
    const auto downs = downsIn(recording);
    ASSERT_GE(downs.size(), 5u) << recording;
    auto near = [](std::pair<float, float> a, float x, float y) {
        return std::fabs(a.first - x) < 0.01f && std::fabs(a.second - y) < 0.01f;
    };
    EXPECT_TRUE(near(downs[0], 240, 409.78f)) << downs[0].first << " " << downs[0].second;  // 800 - 439 / 1.125
    for (std::size_t i = 0; i < downs.size(); ++i) {
        const bool menu = near(downs[i], 240, 409.78f), selector = near(downs[i], 240, 200);
        if (i + 3 < downs.size())
            EXPECT_TRUE(menu || selector) << i << ": " << downs[i].first << " " << downs[i].second;
        else
            EXPECT_TRUE(near(downs[i], 240, 60)) << i << ": " << downs[i].first << " " << downs[i].second;
    }
    EXPECT_EQ(countOf(recording, "\nkey back\n"), 2) << recording;
    EXPECT_EQ(countOf(recording, "\nbackground\nforeground\n"), 1) << "no frame runs in the background:\n" << recording;
    ASSERT_EQ(countOf(recording, "\nscreenshot "), 1) << recording;

    const json state = json::parse(readFile(tmp.file("state.json")));
    EXPECT_EQ(state.at("scene"), "GamePlayScene");
    const RunResult replay = sim(tmp.file("rec.txt"), seed, tmp.file("replay-data"));
    const std::vector<json> replayed = statesIn(replay.out);
    ASSERT_FALSE(replayed.empty()) << replay.out;
    EXPECT_EQ(replayed.back(), state);

    // The F12 picture: the whole window, the design area the frame the sim drew, and the borders the
    // board running on past the design area's edges (not black): its own 80 units on each side,
    // then its copy mirrored across its edge (16 columns each way, clear of the game over panel).
    const std::string logText = readFile(log);
    const std::size_t at = logText.find("desktop: screenshot of frame ");
    const std::size_t colon = logText.find(": ", at + 29);
    const std::string shot = logText.substr(colon + 2, logText.find('\n', colon) - colon - 2);
    vq::Image picture, same;
    ASSERT_TRUE(desktoptest::loadPng(shot, picture)) << shot;
    ASSERT_TRUE(desktoptest::loadPng(replayOf(shot), same)) << replayOf(shot);
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 800);
    EXPECT_FALSE(desktoptest::columnsBlack(picture, 0, 160));
    EXPECT_FALSE(desktoptest::columnsBlack(picture, 640, 800));
    EXPECT_LT(desktoptest::mirrorDifference(picture, 80, 16), 8);
    EXPECT_LT(desktoptest::mirrorDifference(picture, 720, 16), 8);
    EXPECT_GT(desktoptest::greySpread(picture), 20);
    EXPECT_LT(desktoptest::designAreaDifference(picture, 1, 160, 0, same), 8);
}

TEST_F(WindowTest, ATouchScreenFingerIsTheSameFingerAsTheMouse) {
    // Real touches also arrive as mouse events made by SDL; the finger is taken once.
    const std::uint32_t seed = 11;
    const std::string script = kToGameplay + repeat(kThrow, 2) + "swipe 100 100 300 500 4\nwait 0.5\nstate\n";
    std::vector<std::string> recordings;
    std::vector<json> states;
    for (bool fingers : {false, true}) {
        std::vector<std::string> extra{"--fast", "--seed", std::to_string(seed), "--data",
                                       tmp.file(fingers ? "fingers" : "mouse"), "--record",
                                       tmp.file(fingers ? "fingers.txt" : "mouse.txt")};
        if (fingers) extra.push_back("--script-fingers");
        const RunResult r = velquar(script, extra);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        recordings.push_back(readFile(tmp.file(fingers ? "fingers.txt" : "mouse.txt")));
        const std::vector<json> s = statesIn(r.out);
        ASSERT_EQ(s.size(), 1u);
        states.push_back(s[0]);
    }
    EXPECT_EQ(states[1], states[0]);
    const auto mouse = downsIn(recordings[0]), finger = downsIn(recordings[1]);
    ASSERT_EQ(mouse.size(), 5u) << recordings[0];
    ASSERT_EQ(finger.size(), mouse.size()) << recordings[1];
    for (std::size_t i = 0; i < mouse.size(); ++i) {
        EXPECT_NEAR(finger[i].first, mouse[i].first, 0.01);
        EXPECT_NEAR(finger[i].second, mouse[i].second, 0.01);
    }
    EXPECT_EQ(countOf(recordings[1], "touch move"), 4) << recordings[1];
    EXPECT_EQ(countOf(recordings[1], "touch up"), countOf(recordings[0], "touch up"));
}

TEST_F(WindowTest, ARewardedVideoIsACountdownThatReachesTheGameThroughTheJavaHost) {
    const std::uint32_t seed = 23;
    const int throws = throwsToGameOver(seed);
    // Watched to the end, then (after the continue and a second game over) skipped by a press.
    const std::string script = kToGameplay + repeat(kThrow, throws) + "wait 1\nclick btnVideoAd\nwait 1\nscreenshot " +
                               tmp.file("video.png") + "\nwait 2.5\nstate\n" + repeat(kThrow, 25) +
                               "wait 1\nstate\n";
    const RunResult r = velquar(script, {"--fast", "--seed", std::to_string(seed), "--data", tmp.file("data"),
                                         "--record", tmp.file("rec.txt"), "--jvm-option", "-Xcheck:jni"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(countOf(r.err, "desktop: Java host running"), 1) << r.err;
    EXPECT_EQ(countOf(r.err, "WARNING in native method"), 0) << r.err;
    EXPECT_EQ(countOf(r.err, "host: splash screen removed"), 1) << r.err;
    // customMsg from the game-services thread goes to the log; no toast covers the menu.
    EXPECT_EQ(countOf(r.err, "host: customMsg: onConnectionStatusChanged: 1000\n"), 1) << r.err;
    EXPECT_EQ(countOf(r.err, "host: message: onConnectionStatusChanged"), 0) << r.err;

    const std::string recording = readFile(tmp.file("rec.txt"));
    ASSERT_EQ(countOf(recording, "host rewarded true\n"), 1) << recording;
    // The press on btnVideoAd ends with its touch up; the countdown shows from the next frame on,
    // for 3 seconds of frames. The Java host answers from its advertising thread, as a phone's
    // plug-in does, so the game takes the answer at a boundary a little later (frames run back to
    // back here); the recording has it where the game took it, and the replay below agrees.
    const long videoFrames = framesBefore(recording, "touch up", "host rewarded true");
    EXPECT_GE(videoFrames, 180) << recording;
    EXPECT_LE(videoFrames, 240) << recording;

    const std::vector<json> states = statesIn(r.out);
    ASSERT_EQ(states.size(), 2u) << r.out;
    EXPECT_FALSE(hasScreen(states[0], "GameOver")) << "the reward continues the game: " << states[0].dump();
    EXPECT_EQ(states[0].at("score"), throws - 1) << "the score carries on";

    vq::Image video;
    ASSERT_TRUE(desktoptest::loadPng(tmp.file("video.png"), video));
    double grey = 0;
    for (std::size_t i = 0; i < video.pixels.size(); i += 4) grey += (video.pixels[i] + video.pixels[i + 1] + video.pixels[i + 2]) / 3.0;
    EXPECT_LT(grey / (video.pixels.size() / 4), 70) << "the countdown darkens the game";

    const std::vector<json> replayed = statesIn(sim(tmp.file("rec.txt"), seed, tmp.file("replay-data")).out);
    ASSERT_FALSE(replayed.empty());
    EXPECT_EQ(replayed.back(), states.back());
}

TEST_F(WindowTest, APressDuringTheCountdownSkipsItAndReportsFalse) {
    const std::uint32_t seed = 23;
    const int throws = throwsToGameOver(seed);
    const std::string script =
        kToGameplay + repeat(kThrow, throws) + "wait 1\nclick btnVideoAd\nwait 1\ntap 100 100\nwait 0.5\nstate\n";
    const RunResult r = velquar(script, {"--fast", "--seed", std::to_string(seed), "--data", tmp.file("data"),
                                         "--record", tmp.file("rec.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string recording = readFile(tmp.file("rec.txt"));
    EXPECT_EQ(countOf(recording, "host rewarded false\n"), 1) << recording;
    EXPECT_EQ(countOf(recording, "host rewarded true\n"), 0) << recording;
    // The skipping press belongs to the countdown: the game never saw it.
    EXPECT_EQ(countOf(recording, "touch down 100 100"), 0) << recording;
    const std::vector<json> states = statesIn(r.out);
    ASSERT_EQ(states.size(), 1u);
    const std::vector<json> replayed = statesIn(sim(tmp.file("rec.txt"), seed, tmp.file("replay-data")).out);
    ASSERT_FALSE(replayed.empty());
    EXPECT_EQ(replayed.back(), states.back());
}

TEST_F(WindowTest, SharingTheHighscoreCopiesItToTheClipboard) {
    const std::uint32_t seed = 11;
    const int throws = throwsToGameOver(seed);
    // After the game over countdown, quit: a first game always meets the stored highscore.
    const std::string script = kToGameplay + repeat(kThrow, throws) +
                               "wait 6\nclick btnQuit\nwait 1.5\nclick btnShare\nwait 8\nstate\n";
    const std::string scriptPath = tmp.file("share.txt");
    desktoptest::writeFile(scriptPath, script);
    desktoptest::Child game;
    const std::string log = tmp.file("velquar.err");
    ASSERT_TRUE(game.start({VQ_DESKTOP_BIN, "--seed", std::to_string(seed), "--data", tmp.file("data"), "--script",
                            scriptPath},
                           env(), tmp.file("velquar.out"), log));
    ASSERT_TRUE(desktoptest::waitForText(log, "host: share: copied to the clipboard", 120)) << readFile(log);
    const std::string text = desktoptest::readClipboard(display.name(), 10);
    int code = -1;
    ASSERT_TRUE(game.wait(120, code));
    ASSERT_EQ(code, 0) << readFile(log);
    const std::vector<json> states = statesIn(readFile(tmp.file("velquar.out")));
    ASSERT_EQ(states.size(), 1u);
    const int highscore = states[0].at("stored").at("KEY_HIGHEST_SCORE");
    EXPECT_EQ(text, "My highscore in Velquar is " + std::to_string(highscore) + ". Can you beat it?");
    EXPECT_EQ(countOf(readFile(log), "host: message: Copied to the clipboard: " + text + "\n"), 1)
        << "shown, on one log line";
}

TEST_F(WindowTest, StoredSettingsPersistAcrossRunsInTheDataFolder) {
    const std::uint32_t seed = 11;
    // Sound off in the menu, then one game: knife, sound, total and highscore are stored.
    const std::string toGameplay = std::string("wait 1\nclick btnSound\nwait 0.5\n") + kToGameplay;
    const int throws = throwsToGameOver(seed, toGameplay);
    const std::string first = toGameplay + repeat(kThrow, throws) + "wait 1\nstate\n";
    for (bool defaultFolder : {false, true}) {
        SCOPED_TRACE(defaultFolder ? "XDG data home" : "--data");
        std::vector<std::string> extra{"--fast", "--seed", std::to_string(seed)};
        if (!defaultFolder) extra.insert(extra.end(), {"--data", tmp.file("data")});
        const RunResult one = velquar(first, extra);
        ASSERT_EQ(one.exitCode, 0) << one.err;
        const std::vector<json> before = statesIn(one.out);
        ASSERT_EQ(before.size(), 1u);
        const json stored = before[0].at("stored");
        EXPECT_EQ(stored.at("KEY_GAME_SOUND"), false) << stored.dump();
        EXPECT_EQ(stored.at("KEY_SELECTED_KNIFE"), 0);
        EXPECT_EQ(stored.at("KEY_TOTAL_FRUIT_SMASH"), throws - 1);
        EXPECT_EQ(stored.at("KEY_HIGHEST_SCORE"), throws - 1);

        const RunResult two = velquar("wait 1\nstate\n", extra);
        ASSERT_EQ(two.exitCode, 0) << two.err;
        const std::vector<json> after = statesIn(two.out);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].at("stored"), stored);
        EXPECT_EQ(after[0].at("localSoundOn"), false);
        if (defaultFolder) {
            EXPECT_NE(two.err.find("data folder " + tmp.file("xdg") + "/velquar/"), std::string::npos) << two.err;
        }
    }
}

// The first frame does not wait for the Java host, nor share the machine with its start: the JVM
// starts once that frame has been shown, and the entry scene's call to take the splash screen down,
// made before, reaches the host once it is up, even when the program quits at once.
TEST_F(WindowTest, TheJavaHostStartsAfterTheFirstFrameAndTheSplashCallReachesItThen) {
    const RunResult r = velquar("quit\n", {"--fast", "--data", tmp.file("data")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const char* const inOrder[] = {"EntryScene enters", "desktop: first frame shown", "desktop: Java host running",
                                   "host: splash screen removed"};
    std::size_t last = 0;
    for (const char* line : inOrder) {
        SCOPED_TRACE(line);
        EXPECT_EQ(countOf(r.err, line), 1) << r.err;
        const std::size_t at = r.err.find(line);
        ASSERT_NE(at, std::string::npos);
        EXPECT_GE(at, last) << r.err;
        last = at;
    }
}

TEST_F(WindowTest, WithoutAJavaHostTheHostCallsDoNothingAndTheLogSaysSoOnce) {
    const std::vector<std::string> cases[] = {{"--no-jvm"}, {"--host-jar", tmp.file("missing.jar")}};
    for (const auto& how : cases) {
        SCOPED_TRACE(how[0]);
        std::vector<std::string> extra{"--fast", "--data", tmp.file("data")};
        extra.insert(extra.end(), how.begin(), how.end());
        const RunResult r = velquar("wait 1\nstate\n", extra);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(countOf(r.err, "no Java host"), 1) << r.err;
        EXPECT_EQ(countOf(r.err, "\nhost: "), 0) << "no host, no host lines:\n" << r.err;
        const std::vector<json> states = statesIn(r.out);
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0].at("scene"), "MainMenu");
    }
}

TEST_F(WindowTest, TheBackKeyOnTheMainMenuEndsTheProgram) {
    const RunResult r = velquar("wait 1\nkey back\nwait 5\nstate\n",
                                {"--fast", "--data", tmp.file("data"), "--record", tmp.file("rec.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(statesIn(r.out).empty()) << "ended before the rest of the script";
    const std::string recording = readFile(tmp.file("rec.txt"));
    EXPECT_NE(recording.find("step 60\nkey back\n"), std::string::npos) << recording;
}

TEST_F(WindowTest, RefusalsWithoutADisplayOrWithBadArguments) {
    // Without a display the one line that says so comes first and alone: no sound device is opened
    // and no video driver probed, so neither ALSA nor libwayland gets to print anything.
    RunResult r = desktoptest::run({VQ_DESKTOP_BIN, "--data", tmp.file("data")},
                                   {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "XDG_RUNTIME_DIR="}, 60,
                                   tmp.path());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err.rfind("desktop: no display", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("xvfb-run"), std::string::npos) << r.err;

    r = desktoptest::run({VQ_DESKTOP_BIN, "--seed", "soon"}, env(), 60, tmp.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--seed wants a whole number"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: velquar"), std::string::npos) << r.err;

    r = desktoptest::run({VQ_DESKTOP_BIN, "--script", tmp.file("none.txt")}, env(), 60, tmp.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot read the script"), std::string::npos) << r.err;

    // A render driver SDL lacks fails the window; no other driver stands in for it.
    r = desktoptest::run({VQ_DESKTOP_BIN, "--render-driver", "none-such", "--data", tmp.file("data")}, env(), 60,
                         tmp.path());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("desktop: no render driver none-such (there are: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("opengles2"), std::string::npos) << "the drivers there are: " << r.err;
}

}  // namespace
