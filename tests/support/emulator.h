// Programs of this build that a test starts itself. In a cross build they are made for another
// CPU and run through the emulator the build names (VQ_TEST_EMULATOR, its words separated by
// spaces: ctest starts the suites the same way); in a native build they run as they are.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The emulator's command words; empty in a native build.
inline std::vector<std::string> emulatorWords() {
    std::vector<std::string> words;
    std::istringstream in(VQ_TEST_EMULATOR);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

inline bool runsUnderEmulator() { return !emulatorWords().empty(); }

// The death-test style that gives a fresh process: "threadsafe" starts the suite again, which an
// emulated program cannot do (the emulator does not follow an exec of the target's binaries),
// so there it is "fast", a fork; ctest runs each test in a process of its own, so nothing ran
// before the fork either.
inline const char* freshProcessDeathTestStyle() { return runsUnderEmulator() ? "fast" : "threadsafe"; }

// argv of one of the build's programs, with the emulator in front when there is one.
inline std::vector<std::string> builtProgram(std::vector<std::string> argv) {
    std::vector<std::string> full = emulatorWords();
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

// The same as a shell command prefix ("" or "qemu-... -L ... ").
inline std::string builtProgramPrefix() {
    std::string prefix;
    for (const std::string& w : emulatorWords()) prefix += "'" + w + "' ";
    return prefix;
}

}  // namespace testsupport
