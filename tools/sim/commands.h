// The command language of the sim: one command a line (docs/sim.md). The parser checks a line
// completely before anything runs, so a bad line changes nothing in the game.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace sim {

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

// The seed a script asks for in its first command (`seed N`), if it does.
bool scriptSeed(std::FILE* script, std::uint32_t& seed);

// The frames that `seconds` take at 60 frames a second: ceil(seconds * 60 - 1e-6).
long long framesForSeconds(double seconds);

}  // namespace sim
