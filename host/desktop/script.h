// The test hook behind --script FILE: velquar-sim's input commands, read by the same parser
// (driver/commands.h) and fed to the window as events on SDL's queue (SdlPlatform::push...), so
// that they take the same path as a real mouse and keyboard and land at exact frames.
//
// Understood: step N, wait S, touch down|move|up X Y, tap X Y, swipe X1 Y1 X2 Y2 N, click NAME,
// key back (or key 6), background, foreground, screenshot PATH (of the window), state (one JSON
// line on standard output), quit; blank lines and lines starting with '#' are skipped. Anything
// else (a line the sim would refuse; tree, host, seed, touch cancel, touch IDs and other keys,
// which the window has no use for: the desktop's own host answers) gives one log line and is
// skipped. The first command runs at frame 2, as in the headless driver, and the program quits at
// the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "vq/event.h"
#include "vq/math.h"

namespace desktop {

// What the script acts on.
class ScriptTarget {
public:
    virtual ~ScriptTarget() = default;
    virtual void touch(vq::TouchPhase phase, vq::Vec2 design) = 0;
    virtual void backKey() = 0;
    virtual void focus(bool focused) = 0;
    virtual void screenshot(const std::string& path) = 0;
    // The centre of the topmost visible button with this name on stage, in design units.
    virtual bool buttonCentre(const std::string& name, vq::Vec2& centre) = 0;
    virtual void state() = 0;
    virtual void quit() = 0;
};

struct ScriptOp {
    enum class Kind { Step, Wait, Touch, Swipe, Key, Focus, Screenshot, Click, State, Quit };
    Kind kind = Kind::Step;
    int line = 0;
    std::uint64_t frames = 0;  // Step
    double seconds = 0;        // Wait: turned into frames at the running game's rate
    vq::TouchPhase phase = vq::TouchPhase::Began;
    vq::Vec2 at;               // Touch; Swipe: from
    vq::Vec2 to;               // Swipe
    long long moves = 0;       // Swipe: how many, and the next one (0: the touch down)
    long long move = 0;
    bool focused = false;      // Focus
    std::string text;          // Screenshot path, Click name
};

// The most a script file may hold: far beyond any session a person or a test records (a minute of
// play is a few kilobytes), and a bound on the memory the window takes before its first frame.
constexpr std::size_t kMaxScriptBytes = 64 * 1024 * 1024;

// Reads a script file line by line as velquar-sim reads its input, within its line bound
// (driver::kMaxLineBytes) and kMaxScriptBytes in all, so that input with no end or no newline
// (/dev/zero) is refused with one reason instead of being read whole. False: `why` says why.
bool readScriptFile(const std::string& path, std::string& text, std::string& why);

// Parses a script into operations (tap is expanded; a swipe's moves and a click's button are made
// when they run). Each bad line adds one message "line N: ..." to `errors` and is skipped.
std::vector<ScriptOp> parseScript(const std::string& text, std::vector<std::string>& errors);

class ScriptPlayer {
public:
    ScriptPlayer(std::vector<ScriptOp> ops, ScriptTarget& target);

    // At every frame boundary, once.
    void newBoundary();
    // Runs operations until a step, the end, or one that must see the effect of events pushed
    // before it (click, screenshot, state). True: call again at this boundary once the pushed
    // events are handled.
    bool run();
    bool finished() const { return quitSent_; }

private:
    // Returns the frames to wait before the next operation.
    std::uint64_t execute(const ScriptOp& op);
    static bool needsSettledInput(ScriptOp::Kind kind);

    std::deque<ScriptOp> ops_;
    ScriptTarget& target_;
    std::uint64_t wait_ = 0;
    bool pushed_ = false;
    bool quitSent_ = false;
};

}  // namespace desktop
