// The session log: the seed and every input the game received since it was seeded (touches, keys,
// going to the background and back, the host's answers), each with the frame it came in, kept in
// memory as a velquar-sim script. The crash handler writes it beside a minidump, so that
// `velquar-sim --script <dump>.vqr` plays the session again up to the crash (docs/crash-handler.md).
//
// Memory is fixed at construction: a ring of ready-formatted text and a ring of entry records.
// When either is full, or an entry is older than the time bound, the oldest inputs go; the log
// then says how many went, as a replay of what is left no longer follows the session. Recording
// formats one short line into the ring and never allocates. writeTo() is async-signal-safe.
//
// Only game input is kept: coordinates, key codes, true/false answers. No text from the host.
// Record on the main thread; writeTo() may run on any thread (a crash), and sees whole entries.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "vq/event.h"

namespace vq {

enum class HostNotice { Rewarded, AdsAvailable, AdsValidate };

class SessionLog {
public:
    // velquar-sim runs this many frames of start-up before its first command; the log counts its
    // first wait from there (an input that came earlier is written as coming then).
    static constexpr std::uint64_t kStartFrames = 2;

    struct Limits {
        std::size_t textBytes = 64 * 1024;
        std::size_t entries = 8192;
        std::uint64_t frames = 10 * 60 * 60;  // ten minutes at 60 frames a second
    };
    using FrameClock = std::uint64_t (*)();

    SessionLog(Limits limits, FrameClock clock);
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // Until the first restart the log holds the session since the engine's frame 0 with seed 1
    // (the generator's own). A restart starts a new session: it forgets every input and starts
    // over from `seed` at the clock's frame.
    void restart(std::uint32_t seed);

    void touch(TouchPhase phase, int id, Vec2 location);
    void key(int code);  // a press (the release is not an input of its own)
    void background();
    void foreground();
    void host(HostNotice notice, bool value);

    // What the crash adds at the end: the frames run since the last input (so that the replay
    // reaches the crashing frame) and a comment naming the frame and the signal.
    struct Ending {
        std::uint64_t frame = 0;
        int signal = 0;  // 0: a dump on demand, no crash
    };
    // Writes the whole log to `fd` with write(2) only, followed by `ending` when given. False if a
    // write failed. Async-signal-safe.
    bool writeTo(int fd, const Ending* ending) const;
    // The same text as a string (tests and tools; allocates).
    std::string text(const Ending* ending = nullptr) const;

    std::uint64_t droppedInputs() const { return oldest_.load(std::memory_order_acquire); }
    std::uint64_t frame() const { return clock_(); }

private:
    struct Entry {
        std::uint32_t begin = 0;
        std::uint32_t size = 0;
        std::uint64_t frame = 0;
    };
    static constexpr std::size_t kMaxEntryBytes = 128;

    void begin(std::uint32_t seed, std::uint64_t frame);
    // Appends one input line, preceded by the wait since the previous input.
    void record(const char* command, std::size_t length);
    void dropOldest();
    template <class Sink>
    bool emit(const Ending* ending, Sink&& sink) const;

    Limits limits_;
    FrameClock clock_;
    std::unique_ptr<char[]> text_;
    std::unique_ptr<Entry[]> entries_;
    // The head: the comment line and the seed, rewritten by restart().
    char head_[160] = {};
    std::atomic<std::size_t> headSize_{0};
    std::uint64_t startFrame_ = 0;
    std::uint64_t lastFrame_ = 0;  // of the newest input, or the start
    // Entry numbers since the restart: [oldest_, next_) are kept; oldest_ counts the dropped.
    std::atomic<std::uint64_t> oldest_{0};
    std::atomic<std::uint64_t> next_{0};
};

// The game's log, counting frames by the director's clock.
SessionLog& sessionLog();

}  // namespace vq
