/*
 * Turns the argument list into an Options struct in one pass from left to right, and holds the
 * usage text. parseOptions starts from the defaults, lets an option that takes a value move the
 * index past it, and stops at the first problem with a message. Whole numbers go through
 * parseUnsigned, and parseSize builds on it, so signs, spaces and trailing letters are refused in
 * one place. The clash between the two renderer options is judged once the whole list has been
 * read.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>

namespace desktop {

namespace {

// Accepts 1 to 20 decimal digits with a value up to `max`, and writes `out` only on success.
// Twenty is the length of the largest 64-bit value, 18446744073709551615, so longer text is
// refused even when it is only padded with zeros.
bool parseUnsigned(const std::string& text, std::uint64_t max, std::uint64_t& out) {
    if (text.empty() || text.size() > 20) return false;
    // strtoull would skip leading spaces, take a sign and stop quietly at the first other
    // character: "12x" would pass as 12 and "-1" as a huge number.
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // strtoull reports overflow through errno but does not clear it on success, so an old error
    // would fail a good number. Twenty digits can still overflow, as 99999999999999999999 does.
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0 || v > max) return false;
    out = v;
    return true;
}

// Splits at the first 'x', lower case only: "1280x720" gives 1280 and 720, while "1280x720x2"
// leaves "720x2" for the second half, which the digit check refuses. `w` and `h` change only when
// both halves are good.
bool parseSize(const std::string& text, int& w, int& h) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    std::uint64_t a = 0, b = 0;
    // With the 'x' at either end one half is empty, and parseUnsigned refuses that. The limit of
    // 16384 also keeps both values within an int.
    if (!parseUnsigned(text.substr(0, x), 16384, a) || !parseUnsigned(text.substr(x + 1), 16384, b)) return false;
    if (a < 1 || b < 1) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

}  // namespace

// Returns a string literal, so the pointer stays valid for the whole run and is not to be freed.
const char* usageText() {
    return "usage: velquar [--data DIR] [--seed N] [--record FILE] [--res DIR] [--window WxH]\n"
           "               [--no-vsync] [--fast] [--software | --render-driver NAME] [--no-jvm]\n"
           "               [--host-jar FILE] [--script FILE] [--script-fingers]\n"
           "               [--screenshot-at FRAME PATH]... [--shots DIR] [--state-out FILE]\n"
           "               [--jvm-option OPT]...\n"
           "  --data DIR       the folder for stored settings (default: $XDG_DATA_HOME/velquar)\n"
           "  --seed N         seed of the game's random numbers (default: a new one, logged)\n"
           "  --record FILE    write the session as a velquar-sim script that replays it\n"
           "  --res DIR        the resource folder (default: the one the build made)\n"
           "  --window WxH     initial window size in pixels (default: the game's design size)\n"
           "  --no-vsync       do not wait for the screen's refresh when presenting\n"
           "  --fast           run frames back to back (no pacing, no vsync)\n"
           "  --software       draw with SDL's software renderer\n"
           "  --render-driver NAME  draw with SDL's renderer and that driver (opengl, opengles2, ...)\n"
           "                   instead of the engine's GL ES 2 canvas\n"
           "  --no-jvm         no Java host: rewarded videos, sharing and messages do nothing\n"
           "  --host-jar FILE  the desktop host's jar (default: the one the build made)\n"
           "  --script FILE    feed velquar-sim input commands to the window, quit at its end\n"
           "  --script-fingers the script's touches come from a touch screen, not the mouse\n"
           "  --screenshot-at FRAME PATH  save the window as a PNG at that frame\n"
           "  --shots DIR      where F12 saves window screenshots (default: .)\n"
           "  --state-out FILE write the final game state (velquar-sim's snapshot) as JSON\n"
           "  --jvm-option OPT an extra option for the JVM (e.g. -Xcheck:jni)\n"
           "Keys: the mouse is the finger, Escape is the back key, F12 saves a screenshot.\n";
}

// `args` must not hold the program's name, which would be refused as an unknown option. On failure
// `out` keeps what was read before the bad argument; on success `error` is left as it was.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& error) {
    out = Options{};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves `i` onto the value, so the loop's own ++i then lands on the next option. A value
        // may start with a dash: --jvm-option needs that for -Xcheck:jni, but it also means
        // "--data --fast" names a folder "--fast". An empty argument counts as missing.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " wants a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Parsing goes on after --help, so a bad option later in the list still makes the call
            // fail.
            out.help = true;
        } else if (a == "--data") {
            if (!value(out.dataDir)) return false;
        } else if (a == "--res") {
            if (!value(out.resDir)) return false;
        } else if (a == "--record") {
            if (!value(out.recordPath)) return false;
        } else if (a == "--script") {
            if (!value(out.scriptPath)) return false;
        } else if (a == "--state-out") {
            if (!value(out.statePath)) return false;
        } else if (a == "--shots") {
            if (!value(out.shotsDir)) return false;
        } else if (a == "--render-driver") {
            if (!value(out.renderDriver)) return false;
        } else if (a == "--host-jar") {
            if (!value(out.hostJar)) return false;
        } else if (a == "--jvm-option") {
            if (!value(v)) return false;
            // Each use adds one more, whereas for a single-valued option such as --data the last
            // use wins.
            out.jvmOptions.push_back(v);
        } else if (a == "--seed") {
            if (!value(v)) return false;
            std::uint64_t n = 0;
            // The bound is the largest 32-bit value, so the cast below loses nothing: 4294967296
            // is refused instead of becoming 0.
            if (!parseUnsigned(v, 0xffffffffull, n)) {
                error = "--seed wants a whole number from 0 to 4294967295, not '" + v + "'";
                return false;
            }
            out.seed = static_cast<std::uint32_t>(n);
            // Tells an explicit --seed 0 from no --seed, since `seed` is 0 in both cases.
            out.seedGiven = true;
        } else if (a == "--window") {
            if (!value(v)) return false;
            if (!parseSize(v, out.width, out.height)) {
                error = "--window wants WIDTHxHEIGHT in pixels, not '" + v + "'";
                return false;
            }
        } else if (a == "--screenshot-at") {
            std::string frame, path;
            // The || reads the frame before the path. If either is missing, this message replaces
            // the one value() has set.
            if (!value(frame) || !value(path)) {
                error = "--screenshot-at wants FRAME PATH";
                return false;
            }
            std::uint64_t n = 0;
            if (!parseUnsigned(frame, 1ull << 40, n)) {
                error = "--screenshot-at wants a frame number, not '" + frame + "'";
                return false;
            }
            // Kept in command-line order, duplicates included; Session sorts them by frame.
            out.screenshotsAt.emplace_back(n, path);
        } else if (a == "--script-fingers") {
            out.scriptFingers = true;
        } else if (a == "--no-vsync") {
            out.vsync = false;
        } else if (a == "--fast") {
            // Leaves `vsync` as it is, so code that decides about vsync has to look at both flags.
            out.fast = true;
        } else if (a == "--software") {
            out.software = true;
        } else if (a == "--no-jvm") {
            out.java = false;
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
    }
    // Tested after the loop so that the order of the two options does not matter.
    if (out.software && !out.renderDriver.empty()) {
        error = "--software and --render-driver each name the renderer: give one";
        return false;
    }
    return true;
}

}  // namespace desktop
