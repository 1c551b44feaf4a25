/*
 * Reads a script, turns it into a list of ScriptOps and plays them against a ScriptTarget at frame
 * boundaries. readScriptFile bounds the input, and parseScript sends each line through the
 * driver's parser and windowOps, collecting messages for what it drops. ScriptPlayer then works
 * from the front of a queue: newBoundary() counts a wait down, and run() executes operations until
 * one costs frames, needs earlier events handled first, or quits. Swipes and clicks put their
 * remaining parts back at the front of the queue as they run.
 */
#include "script.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "driver/commands.h"
#include "vq/log.h"

namespace desktop {

namespace {

// The script line travels with the operation so that a problem found while playing can still name
// it.
ScriptOp touchOp(int line, vq::TouchPhase phase, vq::Vec2 at) {
    ScriptOp op;
    op.kind = ScriptOp::Kind::Touch;
    op.line = line;
    op.phase = phase;
    op.at = at;
    return op;
}

ScriptOp stepOp(int line, std::uint64_t frames) {
    ScriptOp op;
    op.kind = ScriptOp::Kind::Step;
    op.line = line;
    op.frames = frames;
    return op;
}

ScriptOp simpleOp(int line, ScriptOp::Kind kind) {
    ScriptOp op;
    op.kind = kind;
    op.line = line;
    return op;
}

vq::Vec2 point(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }

// The window's operations for one parsed command; false with the reason for a command the window
// has no use for.
bool windowOps(const driver::Command& c, int line, std::vector<ScriptOp>& ops, std::string& why) {
    using K = driver::Command::Kind;
    switch (c.kind) {
    case K::Step:
        ops.push_back(stepOp(line, static_cast<std::uint64_t>(c.count)));
        return true;
    case K::Wait: {
        ScriptOp op = simpleOp(line, ScriptOp::Kind::Wait);
        op.seconds = c.seconds;
        ops.push_back(op);
        return true;
    }
    case K::Touch: {
        // Cancel has to be turned away here, because the mapping below makes every phase other
        // than Down and Move an Ended.
        if (c.phase == driver::Command::Phase::Cancel || c.touchId != 0) {
            why = "the window has one pointer: touch cancel and touch IDs are velquar-sim's";
            return false;
        }
        const vq::TouchPhase phase = c.phase == driver::Command::Phase::Down   ? vq::TouchPhase::Began
                                     : c.phase == driver::Command::Phase::Move ? vq::TouchPhase::Moved
                                                                              : vq::TouchPhase::Ended;
        ops.push_back(touchOp(line, phase, point(c.x1, c.y1)));
        return true;
    }
    case K::Tap:
        // The one-frame step keeps press and release apart: a tap run at frame 10 goes down at 10
        // and up at 11.
        ops.push_back(touchOp(line, vq::TouchPhase::Began, point(c.x1, c.y1)));
        ops.push_back(stepOp(line, 1));
        ops.push_back(touchOp(line, vq::TouchPhase::Ended, point(c.x1, c.y1)));
        return true;
    case K::Swipe: {
        ScriptOp op = simpleOp(line, ScriptOp::Kind::Swipe);
        op.at = point(c.x1, c.y1);
        op.to = point(c.x2, c.y2);
        // Stays a single operation whatever the count; execute() makes the moves as they come due.
        op.moves = c.count;
        ops.push_back(op);
        return true;
    }
    case K::Click:
    case K::Screenshot: {
        ScriptOp op = simpleOp(line, c.kind == K::Click ? ScriptOp::Kind::Click : ScriptOp::Kind::Screenshot);
        op.text = c.text;
        ops.push_back(op);
        return true;
    }
    case K::Key:
        if (c.keyCode != static_cast<int>(vq::KeyCode::Back)) {
            why = "only the back key (key back, key 6) reaches the window";
            return false;
        }
        ops.push_back(simpleOp(line, ScriptOp::Kind::Key));
        return true;
    case K::Background:
    case K::Foreground: {
        ScriptOp op = simpleOp(line, ScriptOp::Kind::Focus);
        op.focused = c.kind == K::Foreground;
        ops.push_back(op);
        return true;
    }
    case K::State:
        ops.push_back(simpleOp(line, ScriptOp::Kind::State));
        return true;
    case K::Quit:
        ops.push_back(simpleOp(line, ScriptOp::Kind::Quit));
        return true;
    case K::Tree:
    case K::HostRewarded:
    case K::HostAdsAvailable:
    case K::HostAdsValidate:
        why = "tree and host are not available in the window (the desktop's own host answers)";
        return false;
    case K::Seed:
        why = "seed is not available in the window (its seed is --seed)";
        return false;
    }
    return false;
}

}  // namespace

bool readScriptFile(const std::string& path, std::string& text, std::string& why) {
    text.clear();
    // The file is closed on every way out. unique_ptr does not call fclose for a null pointer, so
    // a failed open needs no special care.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!in) {
        why = "cannot read the script";
        return false;
    }
    std::string line;
    for (int number = 1;; ++number) {
        const driver::LineResult r = driver::readCommandLine(in.get(), line);
        if (r == driver::LineResult::End) return true;
        if (r == driver::LineResult::TooLong) {
            why = "line " + std::to_string(number) + " is longer than " +
                  std::to_string(driver::kMaxLineBytes) + " bytes: not a script";
            return false;
        }
        // The 1 is the newline added below. Testing before appending keeps `text` within the
        // limit; after a refusal it still holds the lines read so far.
        if (text.size() + line.size() + 1 > kMaxScriptBytes) {
            why = "longer than " + std::to_string(kMaxScriptBytes) + " bytes: not a script";
            return false;
        }
        text += line;
        text += '\n';
    }
}

std::vector<ScriptOp> parseScript(const std::string& text, std::vector<std::string>& errors) {
    std::vector<ScriptOp> ops;
    std::size_t start = 0;
    int number = 0;
    // A last line without a newline still counts, and a final newline adds no empty line after it.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Counts blank and comment lines too, so that the numbers in messages match the file.
        ++number;
        driver::Command c;
        std::string why;
        const driver::ParseResult r = driver::parseCommand(line, c, why);
        if (r == driver::ParseResult::Skip) continue;
        // Both kinds of failure end in the message below: `why` comes from the parser for a line
        // it refuses and from windowOps for a command the window cannot use.
        if (r == driver::ParseResult::Command && windowOps(c, number, ops, why)) continue;
        errors.push_back("line " + std::to_string(number) + ": " + why);
    }
    return ops;
}

// Stored as a deque because execute() puts follow-up operations back at the front. The target is
// held by reference and must outlive the player.
ScriptPlayer::ScriptPlayer(std::vector<ScriptOp> ops, ScriptTarget& target)
    : ops_(ops.begin(), ops.end()), target_(target) {}

void ScriptPlayer::newBoundary() {
    pushed_ = false;
    // After "step 3" at frame 10 the wait is 3; the boundaries of frames 11, 12 and 13 bring it to
    // 0, and the next operation runs at 13. Calling this twice in one frame would shorten the
    // wait.
    if (wait_ > 0) --wait_;
}

bool ScriptPlayer::needsSettledInput(ScriptOp::Kind kind) {
    return kind == ScriptOp::Kind::Click || kind == ScriptOp::Kind::Screenshot || kind == ScriptOp::Kind::State;
}

bool ScriptPlayer::run() {
    if (quitSent_) return false;
    if (wait_ > 0) return false;
    // The events pushed by the previous call have been handled when the platform calls again.
    pushed_ = false;
    while (!ops_.empty()) {
        // A copy, since pop_front destroys the element and execute() may push new ones.
        const ScriptOp op = ops_.front();
        // The operation stays in the queue, so the next call starts with it, this time with
        // pushed_ cleared.
        if (needsSettledInput(op.kind) && pushed_) return true;
        ops_.pop_front();
        const std::uint64_t frames = execute(op);
        if (quitSent_) return false;
        // An operation that costs no frames, "step 0" included, lets the next one run at the same
        // boundary.
        if (frames > 0) {
            wait_ = frames;
            return false;
        }
    }
    // The script has run out without a `quit` of its own; one that did quit has returned above, so
    // the target is told once.
    target_.quit();
    quitSent_ = true;
    return false;
}

std::uint64_t ScriptPlayer::execute(const ScriptOp& op) {
    switch (op.kind) {
    case ScriptOp::Kind::Step:
        return op.frames;
    case ScriptOp::Kind::Wait:
        return static_cast<std::uint64_t>(driver::framesForSeconds(op.seconds));
    case ScriptOp::Kind::Swipe: {
        // As the headless driver's swipe: down, then each move one frame after the one before,
        // the last at the end point, then up there. Made one at a time: a long swipe takes no
        // memory.
        if (op.move == 0) {
            target_.touch(vq::TouchPhase::Began, op.at);
            pushed_ = true;
        }
        // `move` counts the moves already queued. With 2 moves from frame 10: down at 10, first
        // move at 11, second move and then up at 12. With 0 moves, down and up fall in the same
        // call.
        ScriptOp next = op;
        ++next.move;
        if (next.move > op.moves) {
            target_.touch(vq::TouchPhase::Ended, op.to);
            pushed_ = true;
            break;
        }
        // Pushed in reverse: the touch goes in last so that it runs first, and the rest of the
        // swipe follows it.
        ops_.push_front(next);
        ops_.push_front(touchOp(op.line, vq::TouchPhase::Moved, driver::swipePoint(op.at, op.to, next.move, op.moves)));
        return 1;
    }
    case ScriptOp::Kind::Touch:
        target_.touch(op.phase, op.at);
        pushed_ = true;
        break;
    case ScriptOp::Kind::Key:
        target_.backKey();
        pushed_ = true;
        break;
    case ScriptOp::Kind::Focus:
        target_.focus(op.focused);
        pushed_ = true;
        break;
    case ScriptOp::Kind::Screenshot:
        target_.screenshot(op.text);
        break;
    case ScriptOp::Kind::Click: {
        vq::Vec2 centre;
        // A missing button does not stop the script: the click is logged and the next operation
        // runs at once.
        if (!target_.buttonCentre(op.text, centre)) {
            vq::log("desktop: script line %d: no visible button '%s'", op.line, op.text.c_str());
            break;
        }
        // As the headless driver's click: a tap at the button's centre.
        ops_.push_front(touchOp(op.line, vq::TouchPhase::Ended, centre));
        // The release queued above uses this same point, so it does not follow a button that moves
        // in between.
        target_.touch(vq::TouchPhase::Began, centre);
        pushed_ = true;
        return 1;
    }
    case ScriptOp::Kind::State:
        target_.state();
        break;
    case ScriptOp::Kind::Quit:
        target_.quit();
        // Makes run() stop at once; operations left in the queue are never executed.
        quitSent_ = true;
        break;
    }
    return 0;
}

}  // namespace desktop
