/*
 * Turns calls stamped with a frame number into lines of a replay script. The event methods only
 * build the text; line() puts the `step` for the elapsed frames before it, writes and flushes.
 * Frames are expected in rising order, and finish() closes the script for good.
 */
#include "recorder.h"

#include <charconv>

namespace desktop {

SessionRecorder::SessionRecorder(std::ostream& out, std::uint32_t seed) : out_(out) {
    out_ << "# A velquar desktop session. Replay it with: velquar-sim --seed " << seed << " --script FILE\n"
         << "# seed " << seed << '\n';
    out_.flush();
}

// std::to_chars: the shortest text that reads back as the same float, whatever the C locale says
// about decimal points (a JVM in the process sets the locale from the environment).
std::string SessionRecorder::number(float value) {
    if (value == 0) return "0";  // also turns -0 into 0
    char text[64];
    // The buffer holds any float in fixed form: even the smallest normal one, about 1.18e-38,
    // needs just 37 zeros after the point before its few digits.
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, r.ptr);
}

void SessionRecorder::line(std::uint64_t frame, const std::string& text) {
    if (finished_) return;
    // With frame_ at 2, an event at frame 10 writes "step 8" first; a second event at frame 10
    // writes no step.
    if (frame > frame_) {
        out_ << "step " << (frame - frame_) << '\n';
        frame_ = frame;
    }
    out_ << text << '\n';
    out_.flush();
}

void SessionRecorder::touch(std::uint64_t frame, vq::TouchPhase phase, vq::Vec2 design) {
    const char* name = phase == vq::TouchPhase::Began ? "down" : phase == vq::TouchPhase::Moved ? "move" : "up";
    line(frame, std::string("touch ") + name + ' ' + number(design.x) + ' ' + number(design.y));
}

void SessionRecorder::backKey(std::uint64_t frame) { line(frame, "key back"); }

void SessionRecorder::lifecycle(std::uint64_t frame, bool background) {
    line(frame, background ? "background" : "foreground");
}

void SessionRecorder::rewarded(std::uint64_t frame, bool watched) {
    line(frame, std::string("host rewarded ") + (watched ? "true" : "false"));
}

void SessionRecorder::adsAvailable(std::uint64_t frame, bool available) {
    line(frame, std::string("host ads-available ") + (available ? "true" : "false"));
}

void SessionRecorder::adsValidate(std::uint64_t frame, bool available) {
    line(frame, std::string("host ads-validate ") + (available ? "true" : "false"));
}

void SessionRecorder::screenshot(std::uint64_t frame, const std::string& replayPath) {
    line(frame, "screenshot " + replayPath);
}

void SessionRecorder::finish(std::uint64_t frame) {
    if (finished_) return;
    // Has to come before finished_ is set, since line() drops everything after that.
    line(frame, "state");
    finished_ = true;
}

std::string replayScreenshotPath(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "run.1/shot" becomes "run.1/shot-replay".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "-replay";
    return path.substr(0, dot) + "-replay" + path.substr(dot);
}

}  // namespace desktop
