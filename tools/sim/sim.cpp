/*
 * Turns one run of the game into JSON lines on stdout: hooks in the engine and the game become
 * events, and each parsed command gets an answer. `start` must succeed before any command runs,
 * because it sets up folders, seed, hooks and platform and launches the application. After that,
 * `runScript` reads lines, `runLine` parses them, and `execute` drives the platform and builds the
 * answer. Events go through `emit`, which prints on the thread that made the Sim and queues on
 * other threads; `settle` drains that queue before a frame. Once `ended_` is set, frames stop and
 * the run closes.
 */
#include "sim.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "app/AppEntry.h"
#include "driver/snapshot.h"
#include "services/CrashHandlerSetup.h"
#include "services/HostBridge.h"
#include "services/playgames/GameServices.h"
#include "vq/audio.h"
#include "vq/button.h"
#include "vq/director.h"
#include "vq/event.h"
#include "vq/files.h"
#include "vq/log.h"
#include "vq/node.h"
#include "vq/platform.h"
#include "vq/random.h"
#include "vq/render.h"
#include "vq/scene.h"
#include "vq/session_log.h"
#include "vq/store.h"

namespace sim {
namespace {

using driver::number;
using driver::rootClassOf;

// The stage hook is a plain function; it reaches the one Sim through this.
Sim* gSim = nullptr;

Json makeEvent(const char* kind) {
    Json e = Json::object();
    e["event"] = kind;
    e["frame"] = nullptr;  // stamped when printed, keeping its place as the second key
    return e;
}

// Nodes without a custom class name are passed over, so plain layout nodes produce no enter or
// exit lines.
void onStage(vq::Node* node, bool entered) {
    if (!gSim || node->customClassName().empty()) return;
    Json e = makeEvent(entered ? "enter" : "exit");
    e["name"] = node->customClassName();
    gSim->emit(std::move(e));
}

bool isDirectory(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Returns "" on failure. An unset or empty TMPDIR falls back to /tmp. mkdtemp writes the generated
// name over the XXXXXX, so it needs a writable, NUL-terminated buffer rather than the string's
// constant text.
std::string makeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velquar-sim-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) return "";
    return std::string(buf.data());
}

}  // namespace

// The thread that constructs the Sim becomes the printing thread: `emit` compares against this id,
// so the object has to be made on the thread that later runs the commands.
Sim::Sim(Options options) : options_(std::move(options)), mainThread_(std::this_thread::get_id()) {
    gSim = this;
}

// The order matters. `settle` runs while the hooks are still in place, so late events from the
// plug-in are still reported. The hooks go next, since they hold a pointer to this object. The
// data folder is deleted only if `makeTempDir` made it; a folder named by the caller stays.
Sim::~Sim() {
    settle();
    removeHooks();
    gSim = nullptr;
    if (tempData_) {
        std::error_code ignored;
        std::filesystem::remove_all(options_.dataDir, ignored);
    }
}

bool Sim::start(std::string& whyNot) {
    // stdout carries JSON only; the log reaches it as events.
    vq::setLogToStderr(false);

    // Checked before anything is created or locked, so a wrong resource path leaves no data folder
    // behind. Looking for one known file also rejects a folder that exists but holds something
    // else.
    if (!isDirectory(options_.resDir) ||
        ::access((options_.resDir + "/MainMenu.csb").c_str(), R_OK) != 0) {
        whyNot = "no resource folder at " + options_.resDir + " (MainMenu.csb not found)";
        return false;
    }
    if (options_.dataDir.empty()) {
        options_.dataDir = makeTempDir();
        if (options_.dataDir.empty()) {
            whyNot = "cannot make a temporary data folder";
            return false;
        }
        tempData_ = true;
    } else if (!vq::FileUtils::createDirectories(options_.dataDir)) {
        whyNot = "cannot make the data folder " + options_.dataDir;
        return false;
    }
    // One program at a time on a data folder: a second one would write over the first's store.
    if (!vq::lockDataFolder(options_.dataDir, whyNot)) return false;

    // A missing JVM does not fail the start. The reason goes to stderr because stdout is reserved
    // for JSON.
    if (options_.jvm) {
        std::string why;
        if (!host_.startJvm(options_.hostJar, why)) {
            std::fprintf(stderr,
                         "velquar-sim: no JVM (%s); running without a host: host calls do nothing\n",
                         why.c_str());
        }
    }

    // Seeded ahead of the launch, so numbers drawn while the application starts already depend on
    // the seed.
    vq::randomSeed(options_.seed);
    if (!options_.crashDir.empty()) {
        if (!vq::FileUtils::createDirectories(options_.crashDir)) {
            whyNot = "cannot make the crash folder " + options_.crashDir;
            return false;
        }
        setUpCrashHandler(options_.crashDir);
    }
    vq::FileUtils& files = vq::FileUtils::instance();
    // The resource folder is the default root and the current folder is not searched at all, so a
    // stray file of the same name where the sim runs never shadows a resource. The application's
    // own "res" path is looked up under the root, after it.
    files.setDefaultResourceRoot(options_.resDir);
    files.setWritablePath(options_.dataDir);

    platform_ = std::make_unique<vq::HeadlessPlatform>();
    // Installed before the launch so that events raised during launch and in the first frames are
    // reported too.
    installHooks();
    app_ = &velquarApplication();
    if (!platform_->launch(*app_)) {
        whyNot = "the application did not finish launching";
        return false;
    }
    stepFrames(vq::SessionLog::kStartFrames);
    return true;
}

// The startup events were written during `start` without a flush; `print` flushes, so they reach
// the reader ahead of this line.
void Sim::printReady() {
    Json ready = Json::object();
    ready["ready"] = true;
    ready["frame"] = vq::Director::instance().totalFrames();
    print(ready);
}

// The lambdas capture `this`, so a hook added here needs its counterpart in `removeHooks`, or it
// would outlive the Sim. The stage hook takes a plain function and finds the Sim through `gSim`
// instead.
void Sim::installHooks() {
    vq::Director& director = vq::Director::instance();
    director.setTransitionHook([this](vq::Scene* to, float seconds) {
        Json e = makeEvent("transition");
        e["to"] = rootClassOf(to);
        e["seconds"] = number(seconds);
        emit(std::move(e));
    });
    director.setSceneHook([this](vq::Scene* scene) {
        Json e = makeEvent("scene");
        e["name"] = rootClassOf(scene);
        emit(std::move(e));
    });
    vq::Node::setStageHook(&onStage);
    vq::setPlayHook([this](const std::string& file) {
        Json e = makeEvent("sound");
        e["file"] = file;
        emit(std::move(e));
    });
    hostbridge::setHostCallHook([this](const char* method, const std::vector<std::string>& args) {
        Json e = makeEvent("host");
        e["method"] = method;
        Json list = Json::array();
        // The one integer argument of the bridge (shareHighscore) stays a number.
        const bool numeric = std::strcmp(method, "shareHighscore") == 0;
        // For shareHighscore, "120" is listed as the number 120, while "" and "12a" stay strings
        // because the parse must consume the whole text. For another method "120" stays a string.
        for (const std::string& a : args) {
            char* end = nullptr;
            const long long v = std::strtoll(a.c_str(), &end, 10);
            if (numeric && !a.empty() && end && *end == '\0') list.push_back(v);
            else list.push_back(a);
        }
        e["args"] = std::move(list);
        emit(std::move(e));
    });
    // A carried value of 1 is printed as 1, but 0 is the same as a null pointer and is printed as
    // null.
    director.eventDispatcher().setCustomEventHook([this](const std::string& name, void* data) {
        Json e = makeEvent("custom");
        e["name"] = name;
        // The user data is a value carried as a pointer (ON_REWAREDED_AD_FINISHED: 0 or 1).
        if (data) e["data"] = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(data));
        else e["data"] = nullptr;
        emit(std::move(e));
    });
    vq::SettingsStore::instance().setWriteHook([this](const std::string& key, const std::string& value) {
        Json e = makeEvent("store");
        e["key"] = key;
        // Parsing without exceptions gives a discarded value on bad input. A stored 12 or true
        // therefore appears as a JSON number or boolean, while text such as abc is not valid JSON
        // and falls back to a string.
        e["value"] = Json::parse(value, nullptr, false);
        if (e["value"].is_discarded()) e["value"] = value;
        emit(std::move(e));
    });
    vq::setLogHook([this](const std::string& line) {
        Json e = makeEvent("log");
        e["text"] = line;
        emit(std::move(e));
    });
    playgames::GameServices::setSubmitHook([this](const std::string& name, long score) {
        Json e = makeEvent("leaderboard");
        e["name"] = name;
        e["score"] = score;
        emit(std::move(e));
    });
}

void Sim::removeHooks() {
    vq::Director& director = vq::Director::instance();
    director.setTransitionHook({});
    director.setSceneHook({});
    director.eventDispatcher().setCustomEventHook({});
    vq::Node::setStageHook(nullptr);
    vq::setPlayHook({});
    hostbridge::setHostCallHook({});
    vq::SettingsStore::instance().setWriteHook({});
    vq::setLogHook({});
    playgames::GameServices::setSubmitHook({});
}

// Queued events keep a null frame until `settle` passes them through here again on the main
// thread, so they carry the frame at which they are printed, not the one at which they arose.
// Switching printing off drops them at that point as well. There is no flush here; the next
// `print` pushes the text out.
void Sim::emit(Json event) {
    if (std::this_thread::get_id() != mainThread_) {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queued_.push_back(std::move(event));
        return;
    }
    if (!eventsPrinted_) return;
    event["frame"] = vq::Director::instance().totalFrames();
    std::string text = driver::toLine(event);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Flushed at once so that a program waiting on a pipe sees the answer, together with the events
// written before it.
void Sim::print(const Json& line) {
    std::string text = driver::toLine(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Must run on the main thread, or `emit` would put the events straight back in the queue. Waiting
// for the plug-in first means its finished work is already queued when the swap happens. The lock
// covers only the swap, so other threads are not held up by printing.
void Sim::settle() {
    playgames::GameServices::waitIdle();
    std::vector<Json> events;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        events.swap(queued_);
    }
    for (Json& e : events) emit(std::move(e));
}

// `ended_` is set once and not cleared, which keeps the end event to a single line however often
// this is called.
void Sim::checkEnd() {
    if (ended_ || !vq::Director::instance().isEnding()) return;
    ended_ = true;
    emit(makeEvent("end"));
}

// Frames go to the platform one at a time so that `settle` runs before each. Events queued by
// other threads during the last frame wait for the next step or for the destructor. A count of
// zero or less does nothing.
void Sim::stepFrames(long long n) {
    for (long long i = 0; i < n && !ended_; ++i) {
        settle();
        platform_->stepFrames(1);
        checkEnd();
    }
}

// `phase` indexes the table directly, so it must be 0 to 3. Input can end the game without a
// frame, hence the check afterwards.
void Sim::touch(int phase, vq::Vec2 location, int id) {
    static const vq::TouchPhase phases[] = {vq::TouchPhase::Began, vq::TouchPhase::Moved,
                                            vq::TouchPhase::Ended, vq::TouchPhase::Cancelled};
    platform_->touch(phases[phase], location, id);
    checkEnd();
}

// The frame between press and release lets the game run once with the finger down.
void Sim::tap(vq::Vec2 location) {
    touch(0, location);
    stepFrames(1);
    touch(2, location);
}

// With `moves` of 3 the sequence is down, then three times a frame and a move, then up, with no
// frame between the last move and the release. With 0 it is down and up in the same frame. If the
// game ends midway the loop stops, but the release is still sent.
void Sim::swipe(vq::Vec2 from, vq::Vec2 to, long long moves) {
    touch(0, from);
    for (long long i = 1; i <= moves && !ended_; ++i) {
        stepFrames(1);
        touch(1, driver::swipePoint(from, to, i, moves));
    }
    touch(2, to);
}

// Goes through the platform's touch input like a player's tap, rather than calling the button
// itself.
bool Sim::click(const std::string& name) {
    vq::Button* button = driver::findVisibleButton(name);
    if (!button) return false;
    tap(driver::centreOf(button));
    return true;
}

// The answer starts out as a success and `failure` turns it into an error, so a case that adds
// nothing answers with just ok.
Json Sim::execute(const driver::Command& c) {
    vq::Director& director = vq::Director::instance();
    Json answer = Json::object();
    answer["ok"] = true;
    // Reads the counter when called, so cases that call it after acting report the frame the
    // command ended on.
    auto withFrame = [&] { answer["frame"] = director.totalFrames(); };
    auto withTime = [&] {
        withFrame();
        answer["time"] = number(director.time());
    };
    auto failure = [&](const std::string& error) {
        answer["ok"] = false;
        answer["error"] = error;
    };
    using K = driver::Command::Kind;
    switch (c.kind) {
        case K::Step:
            stepFrames(c.count);
            withTime();
            break;
        case K::Wait:
            stepFrames(driver::framesForSeconds(c.seconds));
            withTime();
            break;
        case K::Touch:
            touch(int(c.phase), {float(c.x1), float(c.y1)}, c.touchId);
            break;
        case K::Seed:
            // Read before start-up (scriptSeed); here it only answers, and only as the first
            // command: later the generator has long been running.
            if (commandsRun_ == 1 && c.count == options_.seed) answer["seed"] = options_.seed;
            else if (commandsRun_ == 1)
                failure("seed: this run's seed is " + std::to_string(options_.seed) +
                        " (--seed, or the default for commands on standard input)");
            else failure("seed: only the first command of a script sets the seed");
            break;
        case K::Tap:
            tap({float(c.x1), float(c.y1)});
            withFrame();
            break;
        case K::Swipe:
            swipe({float(c.x1), float(c.y1)}, {float(c.x2), float(c.y2)}, c.count);
            withFrame();
            break;
        case K::Click:
            if (click(c.text)) withFrame();
            else failure("no visible button named '" + c.text + "' on stage");
            break;
        case K::Key:
            platform_->key(static_cast<vq::KeyCode>(c.keyCode));
            checkEnd();
            break;
        case K::Background:
            platform_->background(*app_);
            break;
        case K::Foreground:
            platform_->foreground(*app_);
            break;
        case K::HostRewarded:
        case K::HostAdsAvailable:
        case K::HostAdsValidate: {
            std::string error;
            const bool ok = c.kind == K::HostRewarded ? host_.rewardedVideoFinished(c.flag, error)
                            : c.kind == K::HostAdsAvailable ? host_.adsAvailable(c.flag, error)
                                                            : host_.adsValidate(c.flag, error);
            checkEnd();
            if (!ok) failure(error);
            break;
        }
        case K::State:
            answer["state"] = driver::stateSnapshot();
            break;
        case K::Tree:
            // With no running scene the command still succeeds and the tree is null.
            if (vq::Scene* scene = director.runningScene()) answer["tree"] = driver::treeOf(scene);
            else answer["tree"] = nullptr;
            break;
        case K::Screenshot:
            // Made on the first screenshot and kept for later ones, so runs without screenshots
            // never create it. If creation fails, the next screenshot tries again.
            if (!renderer_) renderer_ = vq::createOffscreenRenderer();
            if (!renderer_) {
                failure("no offscreen renderer");
            } else if (!renderer_->saveScreenshot(director.frameContent(), c.text)) {
                failure("cannot write " + c.text);
            } else {
                answer["path"] = c.text;
            }
            break;
        // Only sets the flag, so `runLine` still prints this command's answer before the run
        // stops.
        case K::Quit:
            quit_ = true;
            break;
    }
    return answer;
}

// A line that does not parse is answered with an error and the run goes on; skipped lines get no
// answer.
bool Sim::runLine(const std::string& line) {
    driver::Command c;
    std::string error;
    switch (driver::parseCommand(line, c, error)) {
        case driver::ParseResult::Skip:
            return true;
        case driver::ParseResult::Error: {
            Json answer = Json::object();
            answer["ok"] = false;
            answer["error"] = error;
            print(answer);
            return true;
        }
        case driver::ParseResult::Command:
            break;
    }
    // Counted before `execute`, so the first command sees a count of 1, which the seed command
    // relies on. Skipped and bad lines ahead of it do not count.
    ++commandsRun_;
    print(execute(c));
    return !quit_ && !ended_;
}

// Ends when the input runs out, when a line is too long, or when `runLine` reports that the run is
// over. Trailing carriage returns are stripped, so scripts with Windows line endings work.
void Sim::runScript(std::FILE* in) {
    std::string line;
    line.reserve(256);
    for (bool going = true; going;) {
        const driver::LineResult r = driver::readCommandLine(in, line);
        if (r == driver::LineResult::End) break;
        if (r == driver::LineResult::TooLong) {
            Json answer = Json::object();
            answer["ok"] = false;
            answer["error"] = "a line longer than " + std::to_string(driver::kMaxLineBytes) +
                              " bytes is no command; the rest of the input is not read";
            print(answer);
            break;
        }
        while (!line.empty() && line.back() == '\r') line.pop_back();
        going = runLine(line);
    }
}

}  // namespace sim
