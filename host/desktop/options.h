// The desktop program's command line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace desktop {

struct Options {
    std::string dataDir;      // --data: the writable folder ("" = XDG data home/velquar)
    std::string resDir;       // --res: the resource folder ("" = the build's)
    bool seedGiven = false;   // --seed
    std::uint32_t seed = 0;
    std::string recordPath;   // --record: the session as a velquar-sim script
    std::string scriptPath;   // --script: input commands (test hook)
    bool scriptFingers = false;  // --script-fingers: its touches as a touch screen's
    std::string statePath;    // --state-out: the final state as JSON
    std::string frameTimesPath;  // --frame-times: each frame's CPU time and what happened in it
    std::string shotsDir = ".";  // --shots: where F12 puts window screenshots
    std::vector<std::pair<std::uint64_t, std::string>> screenshotsAt;  // --screenshot-at FRAME PATH
    int width = 0, height = 0;  // --window WxH
    bool vsync = true;          // --no-vsync
    bool fast = false;          // --fast: no pacing
    bool software = false;      // --software: SDL's software renderer
    std::string renderDriver;   // --render-driver NAME: one of SDL's drivers, e.g. opengles2
    bool java = true;           // --no-jvm: no JVM, host calls do nothing
    std::string hostJar;        // --host-jar ("" = the build's)
    std::vector<std::string> jvmOptions;  // --jvm-option OPT (repeatable)
    bool help = false;
};

// False with a message naming the problem for an unknown option, a missing or bad value.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
const char* usageText();

}  // namespace desktop
