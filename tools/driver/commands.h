// The command language of velquar-sim and of the desktop's --script: one command a line
// (docs/sim.md). The parser checks a line completely before anything runs, so a bad line changes
// nothing in the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "vq/math.h"

namespace driver {

// Limits that keep a typo from running for hours or overflowing a frame counter: frames of one
// step, moves of one swipe, and the frames one wait may take.
constexpr long long kMaxFrames = 100000000;
// The game's frame rate as far as a script is checked before a game runs (the limit of `wait`).
// Running a command asks the running game instead (framesPerSecond()).
constexpr double kScriptFramesPerSecond = 60;

struct Command {
    enum class Kind {
        Step, Wait, Touch, Tap, Swipe, Click, Key, Background, Foreground,
        HostRewarded, HostAdsAvailable, HostAdsValidate, State, Tree, Screenshot, Quit, Seed
    };
    enum class Phase { Down, Move, Up, Cancel };

    Kind kind = Kind::Step;
    Phase phase = Phase::Down;  // Touch
    long long count = 0;        // Step: frames; Swipe: moves; Seed: the seed
    int touchId = 0;            // Touch
    double seconds = 0;         // Wait
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // Touch, Tap (x1, y1); Swipe
    int keyCode = 0;            // Key
    bool flag = false;          // Host*
    std::string text;           // Click: button name; Screenshot: path
};

enum class ParseResult { Command, Skip, Error };

// Parses one line. Skip: blank or a comment ('#' first). Error: `error` says what is wrong (a
// line holding a NUL byte is always an error).
ParseResult parseCommand(const std::string& line, Command& out, std::string& error);

// The longest command line read, far beyond any command (a screenshot's path is at most a few
// kilobytes): input without a newline for megabytes (/dev/zero) is no script, and must not take
// the machine's memory.
constexpr std::size_t kMaxLineBytes = 64 * 1024;

enum class LineResult { Line, End, TooLong };
// Reads the next line into `line`, without its '\n' (a NUL byte stays inside it). End: nothing
// left. TooLong: the line runs past kMaxLineBytes; `line` holds its start and no more is read.
LineResult readCommandLine(std::FILE* in, std::string& line);

// The seed a script asks for in its first command (`seed N`), if it does.
bool scriptSeed(std::FILE* script, std::uint32_t& seed);

// The running game's frame rate: 1 / Director::animationInterval().
double framesPerSecond();
// The frames that `seconds` take at that rate: ceil(seconds * rate - 1e-6).
long long framesForSeconds(double seconds, double rate = framesPerSecond());

// Where move `i` (1..moves) of a swipe from `from` to `to` touches: evenly spaced, the last at `to`.
vq::Vec2 swipePoint(vq::Vec2 from, vq::Vec2 to, long long i, long long moves);

}  // namespace driver
