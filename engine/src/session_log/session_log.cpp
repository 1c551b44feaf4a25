/*
 * Turns each input into a line of replay script and keeps the newest lines in two fixed rings, one
 * of text and one of entries that say where each line sits and at which frame it ran. The input
 * methods format a command and pass it to record, which puts the frames since the previous input
 * before it and drops old entries to make room. emit walks what is left, oldest first, into a
 * sink: a file descriptor for writeTo, a string for text. The counters next_ and oldest_ bound the
 * live entries; record publishes next_ last, so an emit that interrupts it finds only finished
 * entries.
 */
#include "vq/session_log.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

#include "session_log/crash_probe.h"
#include "vq/director.h"

namespace vq {

namespace {

// Formats into a fixed buffer; what does not fit is cut (the buffers are sized for the longest
// line, so nothing is).
class LineWriter {
public:
    LineWriter(char* out, std::size_t capacity) : out_(out), capacity_(capacity) {}

    LineWriter& text(const char* s) { return bytes(s, std::strlen(s)); }
    LineWriter& bytes(const char* s, std::size_t n) {
        // size_ never passes capacity_, so this subtraction cannot wrap around.
        if (n > capacity_ - size_) n = capacity_ - size_;
        std::memcpy(out_ + size_, s, n);
        size_ += n;
        return *this;
    }
    LineWriter& number(std::uint64_t v) {
        // The largest 64-bit value, 18446744073709551615, has 20 digits.
        char digits[20];
        std::size_t n = 0;
        // Digits come out lowest first and are copied back in reverse; testing at the end makes 0
        // print as "0".
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n > 0 && size_ < capacity_) out_[size_++] = digits[--n];
        return *this;
    }
    LineWriter& integer(long long v) {
        if (v < 0) {
            text("-");
            // Negating the lowest long long would overflow, so one is added before the negation
            // and again after it: -5 gives 4, then 5.
            return number(static_cast<std::uint64_t>(-(v + 1)) + 1);
        }
        return number(static_cast<std::uint64_t>(v));
    }
    // The float widened to double and written in the shortest form that reads back as that double:
    // the sim reads a double and narrows it to float, which gives back exactly this float.
    LineWriter& coordinate(float v) {
        char digits[32];
        // The shortest form of a double fits well within 32 characters, so the error code needs no
        // check. 0.1f comes out as 0.10000000149011612.
        const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<double>(v));
        return bytes(digits, static_cast<std::size_t>(result.ptr - digits));
    }
    std::size_t size() const { return size_; }

private:
    char* out_;
    std::size_t capacity_;
    std::size_t size_ = 0;
};

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // A write may take only part of the data, so the loop goes on from where it stopped. A
        // result of 0 counts as failure, or the loop could spin forever.
        const long n = ::syscall(SYS_write, fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

const char* phaseWord(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began: return "down";
        case TouchPhase::Moved: return "move";
        case TouchPhase::Ended: return "up";
        case TouchPhase::Cancelled: return "cancel";
    }
    return "cancel";
}

const char* noticeWord(HostNotice notice) {
    switch (notice) {
        case HostNotice::Rewarded: return "rewarded";
        case HostNotice::AdsAvailable: return "ads-available";
        case HostNotice::AdsValidate: return "ads-validate";
    }
    return "rewarded";
}

// Read inside the signal handler: no director is made there, nothing is locked.
std::uint64_t directorFrames() { return Director::framesRun(); }

}  // namespace

SessionLog::SessionLog(Limits limits, FrameClock clock)
    : limits_(limits),
      clock_(clock),
      text_(new char[limits.textBytes]),
      entries_(new Entry[limits.entries]) {
    // The generator's seed until someone sets one; frames count from the engine's first, however
    // late the log is first used.
    begin(1, 0);
}

void SessionLog::restart(std::uint32_t seed) { begin(seed, clock_()); }

void SessionLog::begin(std::uint32_t seed, std::uint64_t frame) {
    // next_ goes to 0 first: an emit between the two stores then sees an empty range. The other
    // way round it would walk from entry 0 up to the old next_, over entries already dropped.
    next_.store(0, std::memory_order_release);
    oldest_.store(0, std::memory_order_release);
    // Inputs before this frame are logged as if they came at it, without a step line.
    startFrame_ = frame + kStartFrames;
    lastFrame_ = startFrame_;
    LineWriter head(head_, sizeof head_);
    head.text("# velquar session log: replay with velquar-sim --script FILE\nseed ").number(seed).text("\n");
    headSize_.store(head.size(), std::memory_order_release);
}

void SessionLog::touch(TouchPhase phase, int id, Vec2 location) {
    char line[kMaxEntryBytes];
    LineWriter w(line, sizeof line);
    w.text("touch ").text(phaseWord(phase)).text(" ").coordinate(location.x).text(" ").coordinate(location.y);
    // Touch 0 is written without its id: a press at (10, 20.5) gives "touch down 10 20.5".
    if (id != 0) w.text(" ").integer(id);
    record(line, w.size());
}

void SessionLog::key(int code) {
    char line[kMaxEntryBytes];
    LineWriter w(line, sizeof line);
    w.text("key ").integer(code);
    record(line, w.size());
    // Must come after record: the key that completes the sequence crashes in this call, and the
    // log has to hold it already.
    detail::crashProbeKey(code);
}

void SessionLog::background() { record("background", 10); }

void SessionLog::foreground() { record("foreground", 10); }

void SessionLog::host(HostNotice notice, bool value) {
    char line[kMaxEntryBytes];
    LineWriter w(line, sizeof line);
    w.text("host ").text(noticeWord(notice)).text(value ? " true" : " false");
    record(line, w.size());
}

// Moves only the counter; the text stays until it is overwritten. Since the counter restarts only
// in begin, it is also the number of lost inputs that emit reports.
void SessionLog::dropOldest() {
    oldest_.store(oldest_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// Stores the step and the command as one entry, so they are dropped together. With lastFrame_ at
// 120, key 5 at frame 150 becomes "step 30\nkey 5\n".
void SessionLog::record(const char* command, std::size_t length) {
    std::uint64_t frame = clock_();
    if (frame < lastFrame_) frame = lastFrame_;  // before the replay's first command, or a restart
    char line[kMaxEntryBytes + 24];
    LineWriter w(line, sizeof line);
    if (frame > lastFrame_) w.text("step ").number(frame - lastFrame_).text("\n");
    w.bytes(command, length).text("\n");
    const std::size_t size = w.size();
    // Leaves lastFrame_ alone, so the next entry's step still covers the time since the last one
    // kept.
    if (size > limits_.textBytes) return;

    const std::size_t capacity = limits_.entries;
    std::uint64_t next = next_.load(std::memory_order_relaxed);
    std::size_t at = 0;
    if (next > oldest_.load(std::memory_order_relaxed)) {
        const Entry& newest = entries_[(next - 1) % capacity];
        at = newest.begin + newest.size;
    }
    // With 100 bytes of text, a newest entry ending at 90 and 20 bytes to add, the line goes to 0
    // and entries starting at 90 or later are dropped. Were one at 92 kept, the loop below would
    // stop at it, as it does not overlap 0 to 20, and the entry at 0 would be overwritten while
    // still listed.
    if (at + size > limits_.textBytes) {
        // Wrap: the entries still in the tail behind the newest are the oldest ones; they go first.
        const std::size_t tail = at;
        while (next > oldest_.load(std::memory_order_relaxed) &&
               entries_[oldest_.load(std::memory_order_relaxed) % capacity].begin >= tail) {
            dropOldest();
        }
        at = 0;
    }
    while (next > oldest_.load(std::memory_order_relaxed)) {
        const Entry& oldest = entries_[oldest_.load(std::memory_order_relaxed) % capacity];
        // Ranges that only touch do not overlap: 20 to 30 leaves an entry starting at 30 in place.
        const bool overlaps = oldest.begin < at + size && at < oldest.begin + oldest.size;
        // At capacity, the slot for next is still the oldest entry's.
        const bool full = next - oldest_.load(std::memory_order_relaxed) >= capacity;
        // Frames never decrease from entry to entry, so the difference cannot wrap and the oldest
        // entry is the first to go stale.
        const bool stale = frame - oldest.frame > limits_.frames;
        if (!overlaps && !full && !stale) break;
        dropOldest();
    }
    std::memcpy(text_.get() + at, line, size);
    Entry& entry = entries_[next % capacity];
    entry.begin = static_cast<std::uint32_t>(at);
    entry.size = static_cast<std::uint32_t>(size);
    entry.frame = frame;
    lastFrame_ = frame;
    next_.store(next + 1, std::memory_order_release);
}

// Neither locks nor allocates by itself; that depends on the sink. A sink that returns false ends
// the output there.
template <class Sink>
bool SessionLog::emit(const Ending* ending, Sink&& sink) const {
    if (!sink(head_, headSize_.load(std::memory_order_acquire))) return false;
    const std::uint64_t next = next_.load(std::memory_order_acquire);
    const std::uint64_t oldest = oldest_.load(std::memory_order_acquire);
    char note[160];
    if (oldest > 0) {
        LineWriter w(note, sizeof note);
        w.text("# ").number(oldest).text(
            " earlier inputs are not kept (the log holds the last ones only): from here the replay "
            "is not the session\n");
        if (!sink(note, w.size())) return false;
    }
    // The entries in order, as few runs of contiguous text as the ring allows.
    std::size_t runBegin = 0, runSize = 0;
    std::uint64_t lastFrame = startFrame_;
    for (std::uint64_t i = oldest; i < next; ++i) {
        const Entry& e = entries_[i % limits_.entries];
        // Only a wrap breaks a run: entries at 60 to 80, 80 to 90 and 0 to 20 go out as two
        // pieces, 60 to 90 and 0 to 20.
        if (runSize > 0 && e.begin != runBegin + runSize) {
            if (!sink(text_.get() + runBegin, runSize)) return false;
            runSize = 0;
        }
        if (runSize == 0) runBegin = e.begin;
        runSize += e.size;
        lastFrame = e.frame;
    }
    if (runSize > 0 && !sink(text_.get() + runBegin, runSize)) return false;
    if (ending == nullptr) return true;
    LineWriter w(note, sizeof note);
    // Carries the replay on to the ending's frame: last input at 150, crash at 170, gives "step
    // 20". Without any entries it counts from startFrame_.
    if (ending->frame > lastFrame) w.text("step ").number(ending->frame - lastFrame).text("\n");
    if (ending->signal != 0) {
        w.text("# crash at frame ").number(ending->frame).text(", signal ").integer(ending->signal).text("\n");
    } else {
        w.text("# dump at frame ").number(ending->frame).text(", no crash\n");
    }
    return sink(note, w.size());
}

// On false, part of the log may already be in the file.
bool SessionLog::writeTo(int fd, const Ending* ending) const {
    return emit(ending, [fd](const char* data, std::size_t size) { return writeAll(fd, data, size); });
}

std::string SessionLog::text(const Ending* ending) const {
    std::string out;
    emit(ending, [&out](const char* data, std::size_t size) {
        out.append(data, size);
        return true;
    });
    return out;
}

SessionLog& sessionLog() {
    // Never destroyed: a crash late in the exit may still write it.
    static SessionLog* log = new SessionLog(SessionLog::Limits{}, &directorFrames);
    return *log;
}

}  // namespace vq
