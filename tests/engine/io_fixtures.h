// Shared helpers of the tests that touch files or read the log: temporary folders (one may be
// the resource root), whole-file reads and writes, and a capture of the engine's log.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "vq/files.h"
#include "vq/log.h"

namespace vq::test {

// The path of a temporary folder with a '/' at the end, as the engine's folder settings take it;
// "" if the folder could not be made.
inline std::string slashed(const testsupport::TempDir& tmp) {
    return tmp.path().empty() ? std::string() : tmp.path() + "/";
}

// A fresh temporary folder as the default resource root, with FileUtils reset around it.
class TempResourceRoot {
public:
    explicit TempResourceRoot(const std::string& tag) : tmp_("vq-" + tag), dir(slashed(tmp_)) {
        FileUtils::instance().reset();
        FileUtils::instance().setDefaultResourceRoot(dir);
    }
    ~TempResourceRoot() {
        FileUtils::instance().reset();
    }
    TempResourceRoot(const TempResourceRoot&) = delete;
    TempResourceRoot& operator=(const TempResourceRoot&) = delete;

private:
    testsupport::TempDir tmp_;  // removed after the reset above

public:
    const std::string dir;  // ends in '/', "" if it could not be made
};

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) ADD_FAILURE() << "could not write " << path;
}

// Every log line while it lives; standard error stays quiet meanwhile.
class LogCapture {
public:
    LogCapture() {
        setLogToStderr(false);
        setLogHook([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() {
        setLogHook({});
        setLogToStderr(true);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // How many lines contain `needle`.
    int count(const std::string& needle) const {
        int n = 0;
        for (const std::string& l : lines)
            if (l.find(needle) != std::string::npos) ++n;
        return n;
    }
    // The lines of one module: of("layout") is every "layout: ..." line, so a missing picture
    // logged by the texture cache does not disturb a count of layout lines.
    std::vector<std::string> of(const std::string& module) const {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l.rfind(module + ": ", 0) == 0) out.push_back(l);
        return out;
    }

    std::vector<std::string> lines;
};

}  // namespace vq::test
