#include "script.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "vq/log.h"

namespace desktop {

namespace {

// std::from_chars reads "240.5" whatever the C locale says about decimal points.
bool readFloat(std::istringstream& in, float& out) {
    std::string word;
    if (!(in >> word)) return false;
    const char* begin = word.c_str();
    if (*begin == '+') ++begin;
    float v = 0;
    const auto r = std::from_chars(begin, word.c_str() + word.size(), v);
    if (r.ec != std::errc() || r.ptr != word.c_str() + word.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool readCount(std::istringstream& in, std::uint64_t& out) {
    std::string word;
    if (!(in >> word) || word.empty() || word.size() > 9) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    out = std::strtoull(word.c_str(), nullptr, 10);
    return true;
}

bool atEnd(std::istringstream& in) {
    std::string rest;
    return !(in >> rest);
}

std::string restOfLine(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    const std::size_t a = rest.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    const std::size_t b = rest.find_last_not_of(" \t\r");
    return rest.substr(a, b - a + 1);
}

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

}  // namespace

std::vector<ScriptOp> parseScript(const std::string& text, std::vector<std::string>& errors) {
    std::vector<ScriptOp> ops;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::istringstream in(raw);
        std::string cmd;
        if (!(in >> cmd) || cmd[0] == '#') continue;
        auto bad = [&](const std::string& why) { errors.push_back("line " + std::to_string(number) + ": " + why); };

        if (cmd == "step") {
            std::uint64_t n = 0;
            if (!readCount(in, n) || !atEnd(in)) { bad("step wants a frame count"); continue; }
            ops.push_back(stepOp(number, n));
        } else if (cmd == "wait") {
            float s = 0;
            if (!readFloat(in, s) || s < 0 || s > 1e6f || !atEnd(in)) { bad("wait wants seconds"); continue; }
            ops.push_back(stepOp(number, static_cast<std::uint64_t>(std::ceil(double(s) * 60 - 1e-6))));
        } else if (cmd == "touch") {
            std::string phase;
            float x = 0, y = 0;
            in >> phase;
            const vq::TouchPhase p = phase == "down" ? vq::TouchPhase::Began
                                   : phase == "move" ? vq::TouchPhase::Moved
                                                     : vq::TouchPhase::Ended;
            if ((phase != "down" && phase != "move" && phase != "up") || !readFloat(in, x) || !readFloat(in, y) ||
                !atEnd(in)) {
                bad("touch wants down|move|up X Y");
                continue;
            }
            ops.push_back(touchOp(number, p, {x, y}));
        } else if (cmd == "tap") {
            float x = 0, y = 0;
            if (!readFloat(in, x) || !readFloat(in, y) || !atEnd(in)) { bad("tap wants X Y"); continue; }
            ops.push_back(touchOp(number, vq::TouchPhase::Began, {x, y}));
            ops.push_back(stepOp(number, 1));
            ops.push_back(touchOp(number, vq::TouchPhase::Ended, {x, y}));
        } else if (cmd == "swipe") {
            float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            std::uint64_t n = 0;
            if (!readFloat(in, x1) || !readFloat(in, y1) || !readFloat(in, x2) || !readFloat(in, y2) ||
                !readCount(in, n) || n < 1 || n > 100000 || !atEnd(in)) {
                bad("swipe wants X1 Y1 X2 Y2 N (N at least 1)");
                continue;
            }
            ops.push_back(touchOp(number, vq::TouchPhase::Began, {x1, y1}));
            for (std::uint64_t i = 1; i <= n; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(n);
                const vq::Vec2 p = i == n ? vq::Vec2{x2, y2} : vq::Vec2{x1 + (x2 - x1) * t, y1 + (y2 - y1) * t};
                ops.push_back(stepOp(number, 1));
                ops.push_back(touchOp(number, vq::TouchPhase::Moved, p));
            }
            ops.push_back(touchOp(number, vq::TouchPhase::Ended, {x2, y2}));
        } else if (cmd == "key") {
            std::string which;
            in >> which;
            if ((which != "back" && which != "6") || !atEnd(in)) { bad("only the back key (key back, key 6) reaches the window"); continue; }
            ops.push_back(simpleOp(number, ScriptOp::Kind::Key));
        } else if (cmd == "background" || cmd == "foreground") {
            if (!atEnd(in)) { bad(cmd + " takes no arguments"); continue; }
            ScriptOp op = simpleOp(number, ScriptOp::Kind::Focus);
            op.focused = cmd == "foreground";
            ops.push_back(op);
        } else if (cmd == "screenshot" || cmd == "click") {
            ScriptOp op = simpleOp(number, cmd == "click" ? ScriptOp::Kind::Click : ScriptOp::Kind::Screenshot);
            op.text = restOfLine(in);
            if (op.text.empty()) { bad(cmd + (cmd == "click" ? " wants a button name" : " wants a path")); continue; }
            ops.push_back(op);
        } else if (cmd == "state" || cmd == "quit") {
            if (!atEnd(in)) { bad(cmd + " takes no arguments"); continue; }
            ops.push_back(simpleOp(number, cmd == "state" ? ScriptOp::Kind::State : ScriptOp::Kind::Quit));
        } else if (cmd == "tree" || cmd == "host") {
            bad(cmd + " is not available in the window (the desktop's own host answers)");
        } else {
            bad("unknown command '" + cmd + "'");
        }
    }
    return ops;
}

ScriptPlayer::ScriptPlayer(std::vector<ScriptOp> ops, ScriptTarget& target)
    : ops_(ops.begin(), ops.end()), target_(target) {}

void ScriptPlayer::newBoundary() {
    pushed_ = false;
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
        const ScriptOp op = ops_.front();
        if (needsSettledInput(op.kind) && pushed_) return true;
        ops_.pop_front();
        execute(op);
        if (quitSent_) return false;
        if (op.kind == ScriptOp::Kind::Step && op.frames > 0) {
            wait_ = op.frames;
            return false;
        }
    }
    target_.quit();
    quitSent_ = true;
    return false;
}

void ScriptPlayer::execute(const ScriptOp& op) {
    switch (op.kind) {
    case ScriptOp::Kind::Step:
        break;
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
        if (!target_.buttonCentre(op.text, centre)) {
            vq::log("desktop: script line %d: no visible button '%s'", op.line, op.text.c_str());
            break;
        }
        // As the headless driver's click: a tap at the button's centre.
        ops_.push_front(touchOp(op.line, vq::TouchPhase::Ended, centre));
        ops_.push_front(stepOp(op.line, 1));
        target_.touch(vq::TouchPhase::Began, centre);
        pushed_ = true;
        break;
    }
    case ScriptOp::Kind::State:
        target_.state();
        break;
    case ScriptOp::Kind::Quit:
        target_.quit();
        quitSent_ = true;
        break;
    }
}

}  // namespace desktop
