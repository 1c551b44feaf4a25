// velquar-sim: the game on the headless platform, driven by commands on standard input (or a
// script), answering in JSON lines. See docs/sim.md.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL_thread.h>

#include "autoplay.h"
#include "sim.h"

namespace {

const char* kUsage =
    "usage: velquar-sim [--seed N] [--data DIR] [--res DIR] [--script FILE] [--crash-dir DIR] [--no-jvm]\n"
    "       velquar-sim --autoplay tapping|wave [--games N] [--seed N] [--data DIR] [--res DIR]\n";

int badArguments(const std::string& why) {
    std::fprintf(stderr, "velquar-sim: %s\n%s", why.c_str(), kUsage);
    return 2;
}

bool toUnsigned(const char* text, unsigned long long max, unsigned long long& out) {
    if (!text || !*text || *text == '-') return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0' && out <= max;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file size limit (ulimit -f) fails with EFBIG, which the store and the lock
    // report in their own way, instead of killing the sim with SIGXFSZ halfway through a write.
    std::signal(SIGXFSZ, SIG_IGN);
    sim::Options options;
    bool autoplay = false;
    bool seedGiven = false;
    bool gamesGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        unsigned long long n = 0;
        if (arg == "--seed") {
            if (!toUnsigned(value("--seed"), 0xffffffffull, n))
                return badArguments("--seed needs a whole number from 0 to 4294967295");
            options.seed = static_cast<std::uint32_t>(n);
            seedGiven = true;
        } else if (arg == "--data") {
            const char* v = value("--data");
            if (!v || !*v) return badArguments("--data needs a folder");
            options.dataDir = v;
        } else if (arg == "--res") {
            const char* v = value("--res");
            if (!v || !*v) return badArguments("--res needs a folder");
            options.resDir = v;
        } else if (arg == "--script") {
            const char* v = value("--script");
            if (!v || !*v) return badArguments("--script needs a file");
            options.script = v;
        } else if (arg == "--crash-dir") {
            const char* v = value("--crash-dir");
            if (!v || !*v) return badArguments("--crash-dir needs a folder");
            options.crashDir = v;
            options.jvm = false;  // HotSpot's own faults would look like crashes
        } else if (arg == "--no-jvm") {
            options.jvm = false;
        } else if (arg == "--autoplay") {
            const char* v = value("--autoplay");
            if (!v || (std::strcmp(v, "tapping") != 0 && std::strcmp(v, "wave") != 0))
                return badArguments("--autoplay needs the mode: tapping or wave");
            options.autoplay = v;
            autoplay = true;
        } else if (arg == "--games") {
            if (!toUnsigned(value("--games"), 100000, n) || n == 0)
                return badArguments("--games needs a whole number from 1 to 100000");
            options.games = static_cast<int>(n);
            gamesGiven = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            return badArguments("unknown argument '" + arg + "'");
        }
    }
    if (autoplay && !options.script.empty())
        return badArguments("--autoplay and --script do not go together");
    if (gamesGiven && !autoplay) return badArguments("--games goes with --autoplay");

    std::FILE* in = stdin;
    if (!options.script.empty()) {
        in = std::fopen(options.script.c_str(), "r");
        if (!in) {
            std::fprintf(stderr, "velquar-sim: cannot open the script %s: %s\n",
                         options.script.c_str(), std::strerror(errno));
            return 1;
        }
        // A session log starts with its seed; --seed, when given, wins.
        std::uint32_t seed = 0;
        if (driver::scriptSeed(in, seed) && !seedGiven) options.seed = seed;
    }

    int code = 0;
    {
        sim::Sim sim(options);
        // The bot prints its own lines only.
        sim.setEventsPrinted(!autoplay);
        std::string why;
        if (!sim.start(why)) {
            std::fprintf(stderr, "velquar-sim: cannot start: %s\n", why.c_str());
            code = 1;
        } else if (autoplay) {
            code = sim::runAutoplay(sim, options.autoplay, options.games, options.seed);
        } else {
            sim.printReady();
            sim.runScript(in);
        }
    }
    if (in != stdin) std::fclose(in);
    std::fflush(stdout);
    // SDL keeps this thread's error text (set by a font or picture that fails to load) in
    // thread-local storage, which the leak check of sanitizer builds does not scan: free it, so
    // that it is not reported as lost.
    SDL_TLSCleanup();
    return code;
}
