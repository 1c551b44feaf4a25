/*
 * Turns the output of the external minidump programs into values the tests can compare. Symbols
 * have to be laid out by makeSymbols before stackWalk runs on the same folder, because the walker
 * finds function names there. Both start a tool through runProgram and report failure as text in
 * their result instead of throwing, so callers check that text first. No state is kept between
 * calls beyond one compiled pattern.
 */
#include "crash_test_support.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "child_process.h"

namespace fs = std::filesystem;

namespace vqtest {

std::vector<std::string> dumpFilesIn(const std::string& dir) {
    std::vector<std::string> found;
    std::error_code ec;
    // With the error code passed in, a folder that can't be opened gives an empty list instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() == ".dmp") found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool looksLikeDumpName(const std::string& fileName) {
    // Lower-case hex only, with version digit 4 and variant 8, 9, a or b. The whole string must
    // match, so a full path fails; pass it through baseName first.
    static const std::regex kName("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.dmp");
    return std::regex_match(fileName, kName);
}

std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    // A path that can't be resolved, such as a missing file, comes back unchanged.
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string baseName(const std::string& path) { return fs::path(path).filename().string(); }

std::string minidumpToolsError() {
    const std::string dir = VQ_MINIDUMP_TOOLS;
    for (const char* tool : {"minidump_stackwalk", "minidump_dump", "dump_syms"}) {
        if (access((dir + "/" + tool).c_str(), X_OK) != 0) {
            return "the standard minidump tools are missing (" + dir + "/" + tool +
                   "): CMake installs them at configure time with `npm install minidump "
                   "--ignore-scripts`; that failed or npm is missing (see the configure warnings)";
        }
    }
    return "";
}

std::string minidumpTool(const std::string& name) { return std::string(VQ_MINIDUMP_TOOLS) + "/" + name; }

std::string makeSymbols(const std::string& binary, const std::string& dir) {
    ChildResult run = runProgram({minidumpTool("dump_syms"), binary});
    if (!run.exitedWith(0)) return "error: dump_syms failed: " + run.describe();
    std::istringstream in(run.out);
    std::string first;
    std::getline(in, first);
    // MODULE <os> <cpu> <id> <name>
    std::istringstream fields(first);
    std::string keyword, os, cpu, id, name;
    fields >> keyword >> os >> cpu >> id >> name;
    if (keyword != "MODULE" || id.empty() || name.empty()) return "error: no MODULE line: " + first;
    const fs::path target = fs::path(dir) / name / id;
    fs::create_directories(target);
    // The temporary stream closes at the end of this statement, so the symbols are flushed before
    // the id is returned.
    std::ofstream(target / (name + ".sym")) << run.out;
    return id;
}

StackWalk stackWalk(const std::string& dump, const std::string& symbolsDir) {
    StackWalk walk;
    ChildResult run = runProgram({minidumpTool("minidump_stackwalk"), "-m", dump, symbolsDir});
    walk.raw = run.out;
    if (!run.exitedWith(0)) {
        walk.error = "minidump_stackwalk failed: " + run.describe();
        return walk;
    }
    // Machine-readable form: "OS|..", "CPU|..", "Crash|reason|address|thread", "Module|..", and
    // frames as "thread|frame|module|function|file|line|offset".
    std::string crashedThread = "0";
    std::vector<std::vector<std::string>> frameLines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::stringstream ls(line);
        // A trailing empty field is dropped: "Crash|x||" splits into three parts, fails the size
        // check below, and leaves the reason empty and the thread at "0".
        for (std::string part; std::getline(ls, part, '|');) f.push_back(part);
        if (f.empty()) continue;
        if (f[0] == "OS" && f.size() > 1) walk.os = f[1];
        else if (f[0] == "CPU" && f.size() > 1) walk.cpu = f[1];
        else if (f[0] == "Crash" && f.size() > 3) {
            walk.crashReason = f[1];
            walk.crashAddress = f[2];
            crashedThread = f[3];
        } else if (f[0] == "Module") walk.modules.push_back(f);
        else if (f.size() >= 4 && !f[0].empty() && std::isdigit(static_cast<unsigned char>(f[0][0]))) {
            frameLines.push_back(f);
        }
    }
    // Filtering waits until all lines are read, so the crashed thread's number is known wherever
    // its line stands. With thread "0", "0|2|app|main|a.cpp|12|0x4" becomes the frame {app, main}.
    for (const auto& f : frameLines) {
        if (f[0] == crashedThread) walk.frames.push_back({f[2], f[3]});
    }
    if (walk.frames.empty()) walk.error = "no frames for thread " + crashedThread + " in:\n" + run.out;
    return walk;
}

}  // namespace vqtest
