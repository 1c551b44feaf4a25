// The engine's log. Lines are formatted into a stack buffer; only lines longer than that buffer
// take a heap string. One recursive mutex serialises output and the hook, so lines from other
// threads arrive whole and one at a time, and a hook that itself logs does not deadlock.
#include "vq/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

#if defined(__ANDROID__)
#include <android/log.h>

#include <cstring>
#include <string>
#endif

namespace vq {

namespace {

constexpr std::size_t kStackLine = 1024;

struct LogState {
    std::recursive_mutex mutex;
    // Held through a shared_ptr so that a hook may replace itself while it runs.
    std::shared_ptr<LogHook> hook;
    // The text handed to the hook; its capacity is kept between lines.
    std::string hookLine;
    int depth = 0;  // nesting of log() inside the hook, on the thread holding the mutex
    std::atomic<bool> toStderr{true};
};

LogState& state() {
    // Leaked on purpose: threads may log while static destructors run at exit.
    static LogState* s = new LogState;
    return *s;
}

#if defined(__ANDROID__)
// A phone's app has no standard error anyone reads: lines go to logcat, tagged "velquar", the
// same text without its newline. Long lines take a heap copy; logcat cuts them near 4 KB anyway.
void writeLine(const char* text, std::size_t length) {
    char line[kStackLine + 1];
    std::string big;
    const char* out = line;
    if (length <= kStackLine) {
        std::memcpy(line, text, length - 1);
        line[length - 1] = 0;
    } else {
        big.assign(text, length - 1);
        out = big.c_str();
    }
    __android_log_write(ANDROID_LOG_INFO, "velquar", out);
}
#else
void writeLine(const char* text, std::size_t length) {
    std::fwrite(text, 1, length, stderr);
    std::fflush(stderr);
}
#endif

void emit(const char* text, std::size_t length) {
    // Callers end the line with one '\n' at text[length - 1]; the hook gets it without.
    LogState& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.toStderr.load(std::memory_order_relaxed)) writeLine(text, length);
    std::shared_ptr<LogHook> hook = s.hook;
    if (!hook || !*hook) return;
    ++s.depth;
    if (s.depth == 1) {
        s.hookLine.assign(text, length - 1);
        (*hook)(s.hookLine);
    } else {
        // A line logged by the hook itself: the outer line's text is still in use.
        const std::string nested(text, length - 1);
        (*hook)(nested);
    }
    --s.depth;
}

}  // namespace

void log(const char* format, ...) {
    char buffer[kStackLine];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(buffer, sizeof buffer - 1, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        static const char kBad[] = "log: bad format string\n";
        emit(kBad, sizeof kBad - 1);
        return;
    }
    std::size_t length = static_cast<std::size_t>(n);
    if (length < sizeof buffer - 1) {
        va_end(again);
        if (length > 0 && buffer[length - 1] == '\n') --length;  // one line per call
        buffer[length] = '\n';
        emit(buffer, length + 1);
        return;
    }
    // A very long line: format again into a heap string.
    std::string big(length + 1, '\0');
    std::vsnprintf(&big[0], big.size(), format, again);
    va_end(again);
    if (length > 0 && big[length - 1] == '\n') --length;
    big.resize(length);
    big.push_back('\n');
    emit(big.data(), big.size());
}

void setLogHook(LogHook hook) {
    LogState& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (hook) {
        s.hook = std::make_shared<LogHook>(std::move(hook));
        s.hookLine.reserve(kStackLine);
    } else {
        s.hook.reset();
    }
}

void setLogToStderr(bool on) { state().toStderr.store(on, std::memory_order_relaxed); }

}  // namespace vq
