/*
 * Turns lines of text into checked commands and does the frame and swipe arithmetic needed to run
 * them. A line is read with a size limit, split into words, and matched by its first word to a
 * branch that checks the number, form and range of its arguments. The caller's Command is written
 * only when the whole line has passed. The look-ahead for a seed uses the same reading and parsing
 * as a run, then rewinds the script so that it can be read again from the start.
 */
#include "commands.h"

#include <locale.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "vq/director.h"

namespace driver {
namespace {

// The limit holds for the absolute value, so -1000000 passes and 1000001 does not.
constexpr double kMaxCoordinate = 1e6;

// Numbers are read in the C locale whatever the process's is: the JVM, for one, takes the
// user's, and "240.5" must not stop at the point where a locale writes a comma.
locale_t cLocale() {
    // Created on the first call and kept until the process ends; nothing frees it.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

bool toDouble(const std::string& word, double& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on failure but never clears it, so an older error would otherwise reject a
    // good number.
    errno = 0;
    out = ::strtod_l(word.c_str(), &end, cLocale());
    // strtod stops quietly at the first character it cannot use, so `end` must have reached the
    // end of the word: "12x" fails here. It also accepts "inf" and "nan", which isfinite refuses.
    // `out` is written even when the result is false.
    return errno == 0 && end && *end == '\0' && std::isfinite(out);
}

bool toInteger(const std::string& word, long long& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    // Base 10 is fixed, so "010" is ten, while "0x10" and "1.5" stop early and are refused. A
    // number too large for long long sets errno.
    out = std::strtoll(word.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

bool toCoordinate(const std::string& word, double& out) {
    return toDouble(word, out) && std::fabs(out) <= kMaxCoordinate;
}

bool toBool(const std::string& word, bool& out) {
    if (word == "true") { out = true; return true; }
    if (word == "false") { out = false; return true; }
    return false;
}

// The rest of the line after the first `words` words, with the spaces around it trimmed (a path
// may hold spaces).
std::string restAfter(const std::string& line, int words) {
    // Each round skips spaces and then one word. With one word to skip, "screenshot  my menu.png "
    // gives "my menu.png".
    std::size_t i = 0;
    for (int w = 0; w < words; ++w) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    }
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::size_t end = line.size();
    while (end > i && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
    // When nothing is left, `i` equals the line's size; substr allows that and returns an empty
    // string.
    return line.substr(i, end - i);
}

// Returns false so that a check can set its message and leave in one statement.
bool fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
}

// `w` must hold at least one word. On false, `c` may be half filled, so the caller has to throw it
// away.
bool parseWords(const std::string& line, const std::vector<std::string>& w, Command& c,
                std::string& error) {
    const std::string& name = w[0];
    const std::size_t n = w.size() - 1;  // arguments
    auto arity = [&](std::size_t want, const char* usage) {
        if (n == want) return true;
        error = std::string("usage: ") + usage;
        return false;
    };
    if (name == "step") {
        if (!arity(1, "step N")) return false;
        c.kind = Command::Kind::Step;
        if (!toInteger(w[1], c.count) || c.count < 0 || c.count > kMaxFrames)
            return fail(error, "step: N must be a whole number from 0 to 100000000");
        return true;
    }
    if (name == "wait") {
        if (!arity(1, "wait S")) return false;
        c.kind = Command::Kind::Wait;
        // The limit is on frames, not seconds: 100000000 / 60 is about 1666666.7, the source of
        // the number in the message. `wait 1666667` would take 100000020 frames and is refused.
        if (!toDouble(w[1], c.seconds) || c.seconds < 0 || c.seconds * kScriptFramesPerSecond > double(kMaxFrames))
            return fail(error, "wait: S must be a number of seconds from 0 to 1666666");
        return true;
    }
    if (name == "touch") {
        if (n != 3 && n != 4) return fail(error, "usage: touch down|move|up|cancel X Y [ID]");
        c.kind = Command::Kind::Touch;
        if (w[1] == "down") c.phase = Command::Phase::Down;
        else if (w[1] == "move") c.phase = Command::Phase::Move;
        else if (w[1] == "up") c.phase = Command::Phase::Up;
        else if (w[1] == "cancel") c.phase = Command::Phase::Cancel;
        else return fail(error, "touch: the phase must be down, move, up or cancel");
        if (!toCoordinate(w[2], c.x1) || !toCoordinate(w[3], c.y1))
            return fail(error, "touch: X and Y must be numbers");
        // Without an ID the touch is number 0. w[4] exists only when n is 4, so that test must
        // come first.
        long long id = 0;
        if (n == 4 && (!toInteger(w[4], id) || id < 0 || id > 1000))
            return fail(error, "touch: ID must be a whole number from 0 to 1000");
        c.touchId = static_cast<int>(id);
        return true;
    }
    if (name == "seed") {
        if (!arity(1, "seed N")) return false;
        c.kind = Command::Kind::Seed;
        // The upper bound is the largest 32-bit value, so scriptSeed's cast to uint32_t loses
        // nothing.
        if (!toInteger(w[1], c.count) || c.count < 0 || c.count > 0xffffffffll)
            return fail(error, "seed: N must be a whole number from 0 to 4294967295");
        return true;
    }
    if (name == "tap") {
        if (!arity(2, "tap X Y")) return false;
        c.kind = Command::Kind::Tap;
        if (!toCoordinate(w[1], c.x1) || !toCoordinate(w[2], c.y1))
            return fail(error, "tap: X and Y must be numbers");
        return true;
    }
    if (name == "swipe") {
        if (!arity(5, "swipe X1 Y1 X2 Y2 N")) return false;
        c.kind = Command::Kind::Swipe;
        if (!toCoordinate(w[1], c.x1) || !toCoordinate(w[2], c.y1) || !toCoordinate(w[3], c.x2) ||
            !toCoordinate(w[4], c.y2))
            return fail(error, "swipe: the coordinates must be numbers");
        // Moves count from 1 to N and the last one lands on the end point, so N = 0 would never
        // reach it.
        if (!toInteger(w[5], c.count) || c.count < 1 || c.count > kMaxFrames)
            return fail(error, "swipe: N must be a whole number of moves, at least 1");
        return true;
    }
    if (name == "click") {
        if (!arity(1, "click NAME")) return false;
        c.kind = Command::Kind::Click;
        // The name is a single word: a button name with a space fails the arity check.
        c.text = w[1];
        return true;
    }
    if (name == "key") {
        if (!arity(1, "key back|N")) return false;
        c.kind = Command::Kind::Key;
        long long code = 0;
        // `key back` and `key 6` give the same command.
        if (w[1] == "back") code = 6;
        else if (!toInteger(w[1], code) || code < 0 || code > 100000)
            return fail(error, "key: the key must be back or a key code from 0 to 100000");
        c.keyCode = static_cast<int>(code);
        return true;
    }
    if (name == "background" || name == "foreground") {
        if (!arity(0, name == "background" ? "background" : "foreground")) return false;
        c.kind = name == "background" ? Command::Kind::Background : Command::Kind::Foreground;
        return true;
    }
    if (name == "host") {
        if (n != 2) return fail(error, "usage: host rewarded|ads-available|ads-validate true|false");
        if (w[1] == "rewarded") c.kind = Command::Kind::HostRewarded;
        else if (w[1] == "ads-available") c.kind = Command::Kind::HostAdsAvailable;
        else if (w[1] == "ads-validate") c.kind = Command::Kind::HostAdsValidate;
        else return fail(error, "host: unknown notice '" + w[1] + "' (rewarded, ads-available, ads-validate)");
        if (!toBool(w[2], c.flag)) return fail(error, "host: the value must be true or false");
        return true;
    }
    if (name == "state" || name == "tree" || name == "quit") {
        if (!arity(0, name.c_str())) return false;
        c.kind = name == "state" ? Command::Kind::State
                 : name == "tree" ? Command::Kind::Tree
                                  : Command::Kind::Quit;
        return true;
    }
    if (name == "screenshot") {
        c.kind = Command::Kind::Screenshot;
        // The path comes from the raw line, not from `w`, since joining words again would lose
        // repeated spaces. For the same reason there is no arity check, only one for an empty
        // path.
        c.text = restAfter(line, 1);
        if (c.text.empty()) return fail(error, "usage: screenshot PATH");
        return true;
    }
    return fail(error, "unknown command '" + name + "'");
}

}  // namespace

LineResult readCommandLine(std::FILE* in, std::string& line) {
    line.clear();
    // `c` is an int so that a 0xFF byte stays distinct from EOF.
    for (int c; (c = std::getc(in)) != EOF;) {
        if (c == '\n') return LineResult::Line;
        // Tested before the byte is stored, so a line of exactly kMaxLineBytes followed by a
        // newline still passes.
        if (line.size() == kMaxLineBytes) return LineResult::TooLong;
        line.push_back(static_cast<char>(c));
    }
    // A last line without a newline counts as a line, and the next call then returns End. An empty
    // line inside the input has already returned Line above.
    return line.empty() ? LineResult::End : LineResult::Line;
}

bool scriptSeed(std::FILE* script, std::uint32_t& seed) {
    // Lines read as the run reads them.
    std::string line;
    bool found = false;
    while (readCommandLine(script, line) == LineResult::Line) {
        Command c;
        std::string error;
        const ParseResult r = parseCommand(line, c, error);
        if (r == ParseResult::Skip) continue;
        // The first line that is neither blank nor a comment decides. If it is faulty or another
        // command, the result is false, `seed` keeps its value and the error text is dropped.
        found = r == ParseResult::Command && c.kind == Command::Kind::Seed;
        if (found) seed = static_cast<std::uint32_t>(c.count);
        break;
    }
    // Back to the start, so that the run reads every line itself, the seed command included. This
    // needs a stream that can seek.
    std::rewind(script);
    return found;
}

double framesPerSecond() {
    const double interval = vq::Director::instance().animationInterval();
    // An interval of zero or less has no usable rate, so the script rate stands in and the
    // division is avoided.
    return interval > 0 ? 1.0 / interval : kScriptFramesPerSecond;
}

long long framesForSeconds(double seconds, double rate) {
    // Part of a frame counts as a whole one: 0.01 s at 60 is 0.6 and gives 1. The small
    // subtraction keeps a product that rounding left just above 30 from becoming 31, and 0 s still
    // gives 0.
    return static_cast<long long>(std::ceil(seconds * rate - 1e-6));
}

vq::Vec2 swipePoint(vq::Vec2 from, vq::Vec2 to, long long i, long long moves) {
    // Returns the end point itself, free of rounding. From 10 to 100 in 4 moves, the stops are
    // 32.5, 55, 77.5 and 100.
    if (i >= moves) return to;
    const float t = static_cast<float>(static_cast<double>(i) / static_cast<double>(moves));
    return from + (to - from) * t;
}

ParseResult parseCommand(const std::string& line, Command& out, std::string& error) {
    // No text of ours holds one; it would cut a word short wherever C strings take over.
    if (line.find('\0') != std::string::npos) {
        error = "the line holds a NUL byte";
        return ParseResult::Error;
    }
    // Splitting on whitespace also drops tabs and the '\r' of a Windows line ending.
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    // `>>` never yields an empty word, so words[0][0] exists. Only a leading '#' marks a comment:
    // "step 3 # x" has too many arguments and is an error.
    if (words.empty() || words[0][0] == '#') return ParseResult::Skip;
    // Parsed into a fresh Command, so a bad line leaves `out` untouched and no field carries over
    // from an earlier line.
    Command c;
    if (!parseWords(line, words, c, error)) return ParseResult::Error;
    out = std::move(c);
    return ParseResult::Command;
}

}  // namespace driver
