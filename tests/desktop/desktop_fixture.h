// What the window tests need around the velquar program: a virtual X display of their own, child
// processes with their output in files, PNG comparisons, and reading the X clipboard.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "vq/texture.h"

namespace desktoptest {

// A child process; stdout and stderr go to files. `env` entries "NAME=value" are set, "NAME=" is
// removed from the child's environment.
class Child {
public:
    Child() = default;
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& outPath,
               const std::string& errPath);
    // Waits up to `seconds`; true with the exit code (128 + signal for a signal) if it ended.
    bool wait(double seconds, int& exitCode);
    void signal(int sig);
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

struct RunResult {
    int exitCode = -1;
    bool timedOut = false;
    std::string out, err;
};
// Runs to the end (killed after `seconds`).
RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env, double seconds,
              const std::string& tmpDir);

// Xvfb on a free display number, for as long as the object lives.
class VirtualDisplay {
public:
    ~VirtualDisplay();
    bool start(std::string& error);
    const std::string& name() const { return name_; }  // ":N"

private:
    pid_t pid_ = -1;
    std::string name_;
};

using TempDir = testsupport::TempDir;

std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& text);
bool fileExists(const std::string& path);
// Waits up to `seconds` until the file contains `needle` (the program's log as it grows).
bool waitForText(const std::string& path, const std::string& needle, double seconds);
void sleepSeconds(double seconds);
int countOf(const std::string& haystack, const std::string& needle);

bool loadPng(const std::string& path, vq::Image& out);
// Mean absolute difference per colour channel (0..255) between the design area of a window shot
// (`scale` window pixels per design unit, the design area's top-left at offsetX, offsetY) and a
// design-size picture, sampling the window at each design pixel's centre.
double designAreaDifference(const vq::Image& window, float scale, float offsetX, float offsetY,
                            const vq::Image& design);
// The standard deviation of the grey level over the picture (a blank or one-colour frame is ~0).
double greySpread(const vq::Image& image);
// Whether every pixel of the column range [x0, x1) is black.
bool columnsBlack(const vq::Image& image, int x0, int x1);
// The mean difference (0..255 per channel) between the `width` columns left of `edgeX` and their
// mirror images right of it: small where the picture runs on mirrored across a vertical edge.
double mirrorDifference(const vq::Image& image, int edgeX, int width);

// Gives the X input focus to `window` (0: the root window), as a window manager does when the
// player clicks elsewhere and back.
bool setInputFocus(const std::string& display, unsigned long window);

// The text on the CLIPBOARD selection of `display`, as UTF-8; empty if none within `seconds`.
std::string readClipboard(const std::string& display, double seconds);

}  // namespace desktoptest
