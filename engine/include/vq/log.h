// The engine's log: printf-style lines. Each line goes to standard error (on Android to logcat,
// tag "velquar", the same text) and to the hook, if any,
// through which tests and tools read the log. Lines carry a module tag by convention:
// "layout: GameOver.csb: /mainNode/btnQuit: unknown kind 'buton'".
#pragma once

#include <functional>
#include <string>

namespace vq {

// printf-style; the text of one call is one line (no trailing newline needed).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every line, after formatting. Pass an empty function to remove it. Set it from the main
// thread; lines logged from other threads reach it too, one at a time.
using LogHook = std::function<void(const std::string& line)>;
void setLogHook(LogHook hook);

// Whether lines also go to standard error, or logcat (on by default; tools that print JSON turn it off).
void setLogToStderr(bool on);

}  // namespace vq
