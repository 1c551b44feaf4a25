// A frame-time log of real play: each frame's main-thread CPU time and what happened in it, one
// line a frame, written when the program ends:
//
//   frame<TAB>microseconds<TAB>what happened (comma-separated, empty for a plain frame)
//
// A frame runs from one frame boundary to the next: the input handled there (a button that
// opens a popup does it here) and the director's frame. What happened: "scene" (another running
// scene), "enter NAME" (a screen or popup's layout root came on stage), "layout N" (layout files
// read), "pictures N" (pictures loaded from files), "sound FILE" (an effect played: the cut's
// slice sound marks a cut), "store N" (values set), "order" (the listeners ordered again).
//
// It wraps the session's listener and hands everything on to it. Records are kept in memory
// (reserved up front) and written at the end, so the log writes nothing during play.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "vq/desktop.h"

namespace vq { class Node; class Scene; }

namespace desktop {

class FrameTimes : public vq::DesktopListener {
public:
    FrameTimes(std::ostream& out, vq::DesktopListener& inner);
    ~FrameTimes() override;
    FrameTimes(const FrameTimes&) = delete;
    FrameTimes& operator=(const FrameTimes&) = delete;

    // From the program's stage hook: a node with a class name entered or left the stage.
    static void noteStage(vq::Node* node, bool entered);
    // Writes every frame's line; false if the file could not be written.
    bool finish();

    void frameBoundary() override;
    bool pushInput() override { return inner_.pushInput(); }
    void beforeFrame() override;
    bool touch(vq::TouchPhase phase, vq::Vec2 design) override { return inner_.touch(phase, design); }
    bool backKey() override { return inner_.backKey(); }
    void lifecycle(bool background) override { inner_.lifecycle(background); }
    void screenshotKey() override { inner_.screenshotKey(); }

private:
    struct Counters {
        const vq::Scene* scene = nullptr;
        std::uint64_t layouts = 0, pictures = 0, sets = 0, orderWalks = 0;
    };
    struct Record {
        std::uint64_t frame = 0;
        std::uint64_t nanoseconds = 0;
        std::string causes;
    };
    static Counters read();
    // Ends the frame running since the last mark (if any) and starts the next.
    void mark();

    std::ostream& out_;
    vq::DesktopListener& inner_;
    std::vector<Record> records_;
    std::string happened_;  // the "enter" and "sound" notes of the frame in progress
    Counters counters_;
    std::uint64_t started_ = 0;  // thread CPU time at the last mark, in ns
    bool running_ = false;
    bool boundarySinceFrame_ = false;
};

}  // namespace desktop
