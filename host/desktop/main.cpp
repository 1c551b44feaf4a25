// velquar: the game in a desktop window. It starts the game through the phone's own start-up
// (app/Startup.h: the application object's launch opens the window through the SDL platform),
// with a Java host in a JVM of its own when a JDK is there, and runs the frame loop until the
// window closes.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <vector>

#include "app/Startup.h"
#include "driver/json_out.h"
#include "driver/snapshot.h"
#include "host_ui.h"
#include "java_host.h"
#include "options.h"
#include "recorder.h"
#include "script.h"
#include "session.h"
#include "vq/desktop.h"
#include "vq/director.h"
#include "vq/scene.h"
#include "vq/log.h"
#include "vq/node.h"

namespace {

bool isFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Without a display server to talk to, say so before anything else runs: opening the sound device
// and SDL's probing of the video drivers would first print their own errors (ALSA's missing card,
// libwayland's XDG_RUNTIME_DIR) and bury the line that matters. A driver asked for by name
// (SDL_VIDEODRIVER) is the caller's choice and is left to SDL.
bool displayNamed() { return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("SDL_VIDEODRIVER"); }

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // glibc gives every thread that allocates an arena of its own; the JVM's dozen threads, the
    // picture decoders and the audio opener then keep a megabyte of touched arena pages between
    // them. Two arenas take about 1 MB less at the peak and start no slower (bench/results).
    mallopt(M_ARENA_MAX, 2);
#endif
    // A file-size limit (ulimit -f) makes a write fail, which the store and the recorder report in
    // their own way, instead of killing the program with SIGXFSZ halfway through a write.
    std::signal(SIGXFSZ, SIG_IGN);
    desktop::Options opt;
    std::string error;
    if (!desktop::parseOptions(std::vector<std::string>(argv + 1, argv + argc), opt, error)) {
        std::fprintf(stderr, "velquar: %s\n%s", error.c_str(), desktop::usageText());
        return 2;
    }
    if (opt.help) {
        std::fputs(desktop::usageText(), stdout);
        return 0;
    }
    if (!displayNamed()) {
        vq::log("desktop: no display (DISPLAY and WAYLAND_DISPLAY are unset): run it under Xvfb "
                "(xvfb-run -a %s) or headless with velquar-sim", argv[0]);
        return 1;
    }

    // The package's resource folder: the build's, unless the command line names one.
    const std::string res = opt.resDir.empty() ? std::string(VQ_DESKTOP_RES_DIR) : opt.resDir;
    if (!isFolder(res)) {
        std::fprintf(stderr, "velquar: %s: no resource folder%s\n", res.c_str(),
                     opt.resDir.empty() ? " (build the vq_resources target)" : "");
        return 1;
    }
    // The phone's start-up, with the desktop's folders and window.
    app::StartOptions start;
    start.seedGiven = opt.seedGiven;
    start.seed = opt.seed;
    start.resourceRoot = res;
    start.dataDir = opt.dataDir;
    start.window.width = opt.width;
    start.window.height = opt.height;
    start.window.vsync = opt.vsync;
    start.window.paced = !opt.fast;
    start.window.software = opt.software;
    start.window.renderDriver = opt.renderDriver;
    app::Startup startup(start);
    if (startup.failed()) return 1;
    const std::uint32_t seed = startup.seed();

    std::vector<desktop::ScriptOp> ops;
    if (!opt.scriptPath.empty()) {
        std::string text, why;
        if (!desktop::readScriptFile(opt.scriptPath, text, why)) {
            std::fprintf(stderr, "velquar: %s: %s\n", opt.scriptPath.c_str(), why.c_str());
            return 1;
        }
        std::vector<std::string> problems;
        ops = desktop::parseScript(text, problems);
        for (const auto& p : problems) vq::log("desktop: %s: %s", opt.scriptPath.c_str(), p.c_str());
    }
    std::ofstream recordFile;
    std::unique_ptr<desktop::SessionRecorder> recorder;
    if (!opt.recordPath.empty()) {
        recordFile.open(opt.recordPath, std::ios::binary | std::ios::trunc);
        if (!recordFile) {
            std::fprintf(stderr, "velquar: %s: cannot write the recording\n", opt.recordPath.c_str());
            return 1;
        }
        recorder = std::make_unique<desktop::SessionRecorder>(recordFile, seed);
    }

    // The JVM starts once the first frame has been shown; the game's host calls wait for it.
    desktop::JavaHost java;
    if (!opt.java) {
        vq::log("desktop: no Java host (--no-jvm): rewarded videos, sharing and messages do nothing");
    } else {
        java.start(opt.hostJar.empty() ? std::string(VQ_DESKTOP_HOST_JAR) : opt.hostJar, opt.jvmOptions);
    }
    vq::SdlPlatform& platform = startup.platform();

    desktop::Session* session = nullptr;
    desktop::HostUi ui({[&session](bool watched) {
                            if (session) session->videoEnded(watched);
                        },
                        [&platform](const std::string& text) { return platform.setClipboardText(text); },
                        []() -> vq::Node* { return vq::Director::instance().runningScene(); }});
    desktop::JavaHost::setUi(&ui);
    platform.setOverlay(ui.root());

    desktop::Session::Config config;
    config.screenshotsAt = opt.screenshotsAt;
    config.shotsDir = opt.shotsDir;
    desktop::Session current(platform, ui, java, recorder.get(), config);
    session = &current;
    desktop::WindowScriptTarget target(platform, current, opt.scriptFingers);
    desktop::ScriptPlayer player(std::move(ops), target);
    if (!opt.scriptPath.empty()) current.setScript(&player);

    // Screens and popups coming and going, for whoever reads the log next to a recording.
    vq::Node::setStageHook([](vq::Node* node, bool entered) {
        if (node->customClassName().empty()) return;
        vq::log("desktop: frame %llu: %s %s", static_cast<unsigned long long>(vq::Director::instance().totalFrames()),
                node->customClassName().c_str(), entered ? "enters" : "leaves");
    });

    int rc = startup.run(&current);
    vq::Node::setStageHook(nullptr);

    if (rc == 0) {
        const std::uint64_t frame = vq::Director::instance().totalFrames();
        if (recorder) recorder->finish(frame);
        if (!opt.statePath.empty()) {
            std::ofstream out(opt.statePath, std::ios::binary | std::ios::trunc);
            out << driver::toLine(driver::stateSnapshot()) << '\n';
            if (!out) {
                vq::log("desktop: %s: cannot write the state", opt.statePath.c_str());
                rc = 1;
            }
        }
        if (current.failures() > 0) rc = 1;
    }
    session = nullptr;
    desktop::JavaHost::setUi(nullptr);
    platform.setOverlay(nullptr);
    return rc;
}
