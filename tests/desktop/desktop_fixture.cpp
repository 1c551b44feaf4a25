/*
 * Starts programs and a private X server, waits for them with time limits, and measures what they
 * leave behind: output files, pictures and the clipboard. Processes are made by fork and exec, and
 * their owning objects kill and reap them on destruction. Waiting is done by short polls against a
 * steady clock, so a hung program costs a test its time limit and no more. The picture functions
 * work on four-byte pixels, compare the first three channels and return 255, the largest
 * difference, when there is nothing valid to compare.
 */
#include "desktop_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace desktoptest {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs in the forked child and does not return: it either becomes the new program or exits. `argv`
// must hold at least the program name.
[[noreturn]] void execChild(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    for (const std::string& e : env) {
        const std::size_t eq = e.find('=');
        const std::string name = e.substr(0, eq);
        // "A=1" sets A, while "A=" and a bare "A" both remove it.
        if (eq == std::string::npos || eq + 1 == e.size())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), e.c_str() + eq + 1, 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::fprintf(stderr, "exec %s: %s\n", args[0], std::strerror(errno));
    // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
    // otherwise run or be written twice. 127 is the shell's code for a command that can't be run.
    _exit(127);
}

}  // namespace

// --- Child ---

Child::~Child() {
    // SIGKILL can't be caught, so the blocking waitpid comes back; without it the child would stay
    // a zombie.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

bool Child::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const std::string& outPath, const std::string& errPath) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    // Failures from here on happen in the child, after the parent has returned true. They show
    // only as exit code 126 (output files) or 127 (exec).
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, 0);
        execChild(argv, env);
    }
    pid_ = pid;
    return true;
}

// Checks before it looks at the clock, so 0 seconds still makes one attempt. After a timeout the
// child is still owned and can be signalled or waited for again.
bool Child::wait(double seconds, int& exitCode) {
    if (pid_ <= 0) return false;
    const auto start = Clock::now();
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // Forgets the reaped pid, since the system may give it to another process that
            // signal() or the destructor would then hit.
            pid_ = -1;
            // A child killed by SIGKILL (9) gives 137.
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (secondsSince(start) >= seconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Child::signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
}

RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env, double seconds,
              const std::string& tmpDir) {
    RunResult result;
    const std::string out = tmpDir + "/run.out", err = tmpDir + "/run.err";
    Child child;
    if (!child.start(argv, env, out, err)) return result;
    // After a timeout the exit code is normally that of the kill, 137, and the output written so
    // far is still read. If the start fails, exitCode stays -1 and timedOut false.
    if (!child.wait(seconds, result.exitCode)) {
        result.timedOut = true;
        child.signal(SIGKILL);
        child.wait(10, result.exitCode);
    }
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
}

// --- VirtualDisplay ---

VirtualDisplay::~VirtualDisplay() {
    if (pid_ > 0) {
        // SIGTERM lets the X server remove its lock and socket files before it goes.
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

bool VirtualDisplay::start(std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = "pipe failed";
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        error = "fork failed";
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        // Xvfb picks a free display and writes its number to the descriptor.
        execChild({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   "-noreset"},
                  {});
    }
    // With the parent's copy of the write end closed, read() returns 0 as soon as Xvfb exits,
    // instead of the loop waiting out its 20 seconds.
    close(fds[1]);
    pid_ = pid;
    std::string number;
    const auto start = Clock::now();
    while (secondsSince(start) < 20) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[32];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            // The number may come in pieces, "9" and then "9\n"; the newline marks it complete.
            number.append(buf, static_cast<std::size_t>(n));
            if (number.find('\n') != std::string::npos) break;
        }
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
        error = "Xvfb did not start (is the xvfb package installed?)";
        return false;
    }
    name_ = ":" + number;
    return true;
}

// --- Files ---

std::string readFile(const std::string& path) {
    // A file that can't be opened reads as empty, the same as an empty one.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool waitForText(const std::string& path, const std::string& needle, double seconds) {
    const auto start = Clock::now();
    // Rereads the whole file each time, so text that arrived in two writes is still found, and
    // looks at least once even with 0 seconds.
    do {
        if (readFile(path).find(needle) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (secondsSince(start) < seconds);
    return false;
}

void sleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

int countOf(const std::string& haystack, const std::string& needle) {
    int n = 0;
    // Moves on by one character, so overlapping matches count: "aa" is in "aaa" twice.
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

// --- Pictures ---

bool loadPng(const std::string& path, vq::Image& out) {
    const std::string bytes = readFile(path);
    if (bytes.empty()) return false;
    return vq::decodePng(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out);
}

double designAreaDifference(const vq::Image& window, float scale, float offsetX, float offsetY,
                            const vq::Image& design) {
    double sum = 0;
    std::size_t count = 0;
    for (int y = 0; y < design.height; ++y) {
        for (int x = 0; x < design.width; ++x) {
            // The half steps to the pixel's centre before scaling: with scale 2 and offset 10,
            // design column 3 samples window column 10 + 3.5 * 2 = 17.
            const int wx = static_cast<int>(std::floor(offsetX + (x + 0.5f) * scale));
            const int wy = static_cast<int>(std::floor(offsetY + (y + 0.5f) * scale));
            if (wx < 0 || wy < 0 || wx >= window.width || wy >= window.height) return 255;
            const std::uint8_t* a = &window.pixels[(static_cast<std::size_t>(wy) * window.width + wx) * 4];
            const std::uint8_t* b = &design.pixels[(static_cast<std::size_t>(y) * design.width + x) * 4];
            for (int c = 0; c < 3; ++c) sum += std::abs(int(a[c]) - int(b[c]));
            count += 3;
        }
    }
    return count ? sum / static_cast<double>(count) : 255;
}

double greySpread(const vq::Image& image) {
    double sum = 0, sq = 0;
    const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &image.pixels[i * 4];
        const double g = (p[0] + p[1] + p[2]) / 3.0;
        sum += g;
        sq += g * g;
    }
    if (n == 0) return 0;
    const double mean = sum / n;
    // Variance as the mean of squares less the square of the mean: half black and half grey 200
    // gives 20000 - 10000, so a spread of 100. Rounding can push a flat picture slightly below
    // zero, which the max keeps out of the square root.
    return std::sqrt(std::max(0.0, sq / n - mean * mean));
}

// The caller keeps x0 and x1 within the picture, as the range isn't checked; an empty range counts
// as black.
bool columnsBlack(const vq::Image& image, int x0, int x1) {
    for (int y = 0; y < image.height; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
            if (p[0] | p[1] | p[2]) return false;
        }
    return true;
}

double mirrorDifference(const vq::Image& image, int edgeX, int width) {
    double sum = 0;
    std::size_t count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int k = 0; k < width; ++k) {
            // Pairs columns outwards from the edge: for edgeX 100, 99 goes with 100, then 98 with
            // 101.
            const int out = edgeX - 1 - k, in = edgeX + k;
            if (out < 0 || in >= image.width) return 255;
            const std::uint8_t* a = &image.pixels[(static_cast<std::size_t>(y) * image.width + out) * 4];
            const std::uint8_t* b = &image.pixels[(static_cast<std::size_t>(y) * image.width + in) * 4];
            for (int c = 0; c < 3; ++c) sum += std::abs(int(a[c]) - int(b[c]));
            count += 3;
        }
    return count ? sum / static_cast<double>(count) : 255;
}

// --- Focus ---

bool setInputFocus(const std::string& display, unsigned long window) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return false;
    XSetInputFocus(dpy, window ? static_cast<Window>(window) : DefaultRootWindow(dpy), RevertToPointerRoot,
                   CurrentTime);
    // Waits until the server has handled the request, so the focus change is under way before the
    // caller goes on.
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return true;
}

// --- Clipboard ---

namespace {

// One request for the selection; empty if nobody owns it (yet) or the owner did not answer.
std::string convertClipboard(const std::string& display, double seconds) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return "";
    // Never mapped: the window only serves as the place where the owner puts the converted text,
    // in the property `into`.
    const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom into = XInternAtom(dpy, "VQ_TEST_CLIPBOARD", False);
    XConvertSelection(dpy, clipboard, utf8, into, w, CurrentTime);
    XFlush(dpy);
    std::string text;
    const auto start = Clock::now();
    while (secondsSince(start) < seconds) {
        // XNextEvent blocks on an empty queue, so it is called only when something is pending;
        // otherwise the time limit would not hold.
        if (!XPending(dpy)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type != SelectionNotify) continue;
        // A property of None means that there is no owner or that it refused UTF-8; the text then
        // stays empty.
        if (e.xselection.property != None) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, left = 0;
            unsigned char* data = nullptr;
            // The length counts 32-bit units, so 1 << 20 reads up to 4 MiB.
            if (XGetWindowProperty(dpy, w, into, 0, 1 << 20, False, AnyPropertyType, &type, &format, &items, &left,
                                   &data) == Success &&
                data) {
                text.assign(reinterpret_cast<char*>(data), items * static_cast<unsigned long>(format / 8));
                XFree(data);
            }
        }
        break;
    }
    XDestroyWindow(dpy, w);
    XCloseDisplay(dpy);
    return text;
}

}  // namespace

// The program takes the selection when it logs the share, but the X server may hear of it a
// moment later: ask until someone answers.
std::string readClipboard(const std::string& display, double seconds) {
    const auto start = Clock::now();
    std::string text;
    // One request may take 2 seconds, so the total can run past `seconds` by about that much. An
    // owner offering empty text looks like no owner and is asked again until the time is up.
    while (text.empty() && secondsSince(start) < seconds) {
        text = convertClipboard(display, 2);
        if (text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return text;
}

}  // namespace desktoptest
