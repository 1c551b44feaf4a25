/*
 * Logs how much processor time each frame takes on the main loop's thread, with short notes of
 * what happened in it. Each mark closes the frame in progress and opens the next: it subtracts the
 * clock and counter readings taken at the previous mark from new ones. Sounds and stage entries
 * have no counter here, so they are collected as text between marks. Records stay in memory until
 * finish() writes them as a tab-separated table.
 */
#include "frame_times.h"

#include <time.h>

#include <cstdio>

#include "vq/audio.h"
#include "vq/director.h"
#include "vq/event.h"
#include "vq/layout.h"
#include "vq/node.h"
#include "vq/store.h"
#include "vq/texture.h"

namespace desktop {

namespace {

FrameTimes* gCurrent = nullptr;
std::string* gHappened = nullptr;  // the current log's notes of the frame in progress

// Processor time of the calling thread, so time spent asleep or waiting is not counted. Readings
// compare only when taken on the same thread.
std::uint64_t threadNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::uint64_t(t.tv_sec) * 1000000000ull + std::uint64_t(t.tv_nsec);
}

void note(std::string& causes, const std::string& what) {
    if (!causes.empty()) causes += ',';
    causes += what;
}

void noteCount(std::string& causes, const char* what, std::uint64_t n) {
    if (n > 0) note(causes, std::string(what) + ' ' + std::to_string(n));
}

}  // namespace

FrameTimes::FrameTimes(std::ostream& out, vq::DesktopListener& inner) : out_(out), inner_(inner) {
    records_.reserve(1u << 20);  // more than an hour at 60 frames a second: no growth in play
    happened_.reserve(256);
    gCurrent = this;
    gHappened = &happened_;
    vq::setPlayHook([](const std::string& file) {
        if (gHappened) note(*gHappened, "sound " + file);
    });
}

FrameTimes::~FrameTimes() {
    // A later log may have taken over the globals and the play hook; they are then left to it.
    if (gCurrent == this) {
        gCurrent = nullptr;
        gHappened = nullptr;
        vq::setPlayHook({});
    }
}

void FrameTimes::noteStage(vq::Node* node, bool entered) {
    if (gHappened && entered && !node->customClassName().empty()) note(*gHappened, "enter " + node->customClassName());
}

FrameTimes::Counters FrameTimes::read() {
    vq::Director& d = vq::Director::instance();
    Counters c;
    c.scene = d.runningScene();
    c.layouts = vq::LayoutLoader::instance().loads();
    c.pictures = vq::TextureCache::instance().fileLoads();
    c.sets = vq::SettingsStore::instance().sets();
    c.orderWalks = d.eventDispatcher().orderWalks();
    return c;
}

// The first call only takes the starting values. Notes made before it are kept and go into the
// first record.
void FrameTimes::mark() {
    const std::uint64_t now = threadNanoseconds();
    const Counters c = read();
    if (running_) {
        Record r;
        r.frame = vq::Director::instance().totalFrames();
        r.nanoseconds = now - started_;
        if (c.scene != counters_.scene) note(r.causes, "scene");
        if (!happened_.empty()) note(r.causes, happened_);
        // Counters only grow, so the difference is this frame's share: 5 then 7 gives "layout 2",
        // and no change adds nothing.
        noteCount(r.causes, "layout", c.layouts - counters_.layouts);
        noteCount(r.causes, "pictures", c.pictures - counters_.pictures);
        noteCount(r.causes, "store", c.sets - counters_.sets);
        if (c.orderWalks != counters_.orderWalks) note(r.causes, "order");
        records_.push_back(std::move(r));
        happened_.clear();
    }
    running_ = true;
    counters_ = c;
    started_ = threadNanoseconds();  // the bookkeeping above is not the next frame's
}

void FrameTimes::frameBoundary() {
    // Marking comes first, so the inner listener's work at the boundary counts towards the new
    // frame.
    mark();
    boundarySinceFrame_ = true;
    inner_.frameBoundary();
}

void FrameTimes::beforeFrame() {
    // Before frame 2 there are no boundaries: each frame is marked here instead.
    if (!boundarySinceFrame_) mark();
    boundarySinceFrame_ = false;
    inner_.beforeFrame();
}

bool FrameTimes::finish() {
    // The program may end at a boundary, after the last frame's line.
    if (records_.empty() || records_.back().frame != vq::Director::instance().totalFrames()) mark();
    running_ = false;
    out_ << "frame\tmicroseconds\twhat happened\n";
    char number[32];
    for (const Record& r : records_) {
        // Nanoseconds to microseconds: 1234567 is written as 1234.567.
        std::snprintf(number, sizeof number, "%.3f", double(r.nanoseconds) / 1000.0);
        out_ << r.frame << '\t' << number << '\t' << r.causes << '\n';
    }
    out_.flush();
    return bool(out_);
}

}  // namespace desktop
