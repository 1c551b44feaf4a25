// Writes a desktop session as a velquar-sim script that replays it: every input the game received
// and every answer of the desktop host, each at the frame boundary where it happened, with
// `step N` for the frames in between. The headless driver's first command comes after frame 2,
// and the desktop delivers no input before then, so the script starts there.
//
// Lines are written (and flushed) as they happen, so a session that dies still leaves what came
// before. Main thread only.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "vq/event.h"
#include "vq/math.h"

namespace desktop {

class SessionRecorder {
public:
    static constexpr std::uint64_t kFirstFrame = 2;

    // `out` must outlive the recorder. The header names the seed the replay needs.
    SessionRecorder(std::ostream& out, std::uint32_t seed);

    // Each at `frame` (Director::totalFrames() when it happened).
    void touch(std::uint64_t frame, vq::TouchPhase phase, vq::Vec2 design);
    void backKey(std::uint64_t frame);
    void lifecycle(std::uint64_t frame, bool background);
    void rewarded(std::uint64_t frame, bool watched);
    void adsAvailable(std::uint64_t frame, bool available);
    void adsValidate(std::uint64_t frame, bool available);
    // A screenshot of the window at this point; the replay takes its own at `replayPath`.
    void screenshot(std::uint64_t frame, const std::string& replayPath);
    // The last frames and a closing `state`, so that replaying prints the final state.
    void finish(std::uint64_t frame);

    // The shortest decimal text (no exponent) that reads back as the same float.
    static std::string number(float value);

private:
    void line(std::uint64_t frame, const std::string& text);

    std::ostream& out_;
    std::uint64_t frame_ = kFirstFrame;
    bool finished_ = false;
};

// Where the replay of a session puts its screenshot of the one the desktop took at `path`:
// "dir/shot.png" gives "dir/shot-replay.png".
std::string replayScreenshotPath(const std::string& path);

}  // namespace desktop
