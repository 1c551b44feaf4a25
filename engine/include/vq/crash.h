// Minidump crash handler: on a fatal signal, writes a minidump of the crashing thread into a
// directory and tells the owner through a call-back. Linux on x86_64 and ARM64; elsewhere the handler
// installs nothing and writes nothing (isInstalled() is false).
//
// The dump is a standard minidump (header "MDMP"): system info, the crashing thread with its
// registers and a copy of its stack, the loaded modules with their build ids, the signal. Read it
// with any minidump reader (see docs/crash-handler.md).
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vq {

namespace detail {
struct CrashHandlerAccess;
struct DumpTarget;
class AltSignalStack;
}  // namespace detail

// Called once per dump, after the file is closed, with the full path of the .dmp file and whether
// it was written completely (a failed dump leaves no file behind; the path is still the one that
// was tried). For a crash it runs INSIDE THE SIGNAL HANDLER of the crashing thread, possibly on a
// small alternate stack, with the process in an unknown state, so it may only do what is
// async-signal-safe: write(), open(), close(), no malloc, no locks, no stdio (printf may deadlock
// or lose its buffer when the process dies right after; use signalSafeWrite below), no C++
// exceptions. It should return quickly: the signal is handed on after it returns, which usually
// ends the process.
// The result is the call-back's verdict on the dump; writeDumpNow() returns it. A crash is handed
// on to the previous signal handlers whatever it returns.
using DumpCallback = bool (*)(const char* dumpPath, void* context, bool succeeded);

// What a companion file's writer learns about the dump it goes with.
struct DumpFacts {
    bool crashed = false;  // false for writeDumpNow()
    int signal = 0;        // the crash's signal, 0 without a crash
};
// Writes a companion file beside a dump (the game's session log). Same rules as DumpCallback: it
// runs inside the signal handler and may only use async-signal-safe calls. False if it failed.
using CompanionWriter = bool (*)(int fd, const DumpFacts& facts, void* context);

// One object per process is the normal case. While it lives, SIGSEGV, SIGABRT, SIGBUS, SIGFPE and
// SIGILL write a dump into `directory`, call `callback` (if not null) and then go on to whatever
// handled the signal before (the default action ends the process with that signal). Handlers may
// be nested (up to 8): the newest live one takes the dumps; the signal handlers are put back as
// they were when the last one is destroyed. Create and destroy from one thread at a time.
//
// A crash inside the handler's own work (the dump, the companion file, the call-back) ends the
// process without a second attempt, but leaves nothing half-written: a torn dump is removed and
// the call-back told it failed; a torn companion file is removed and the dump kept and reported.
// A file-size limit (RLIMIT_FSIZE) makes the write fail like a full disk does (no SIGXFSZ).
class CrashHandler {
public:
    // Copies `directory` (the caller's string may go away). The directory is not created; an
    // empty one means the current directory; one holding a zero byte cannot be named to the
    // system, and the handler is not installed. Installs the signal handlers and, for the calling
    // thread, an alternate signal stack so that a stack overflow can still be reported.
    CrashHandler(const std::string& directory, DumpCallback callback, void* context);
    // Uninstalls; the signal actions and alternate stack that were there before come back.
    ~CrashHandler();

    CrashHandler(const CrashHandler&) = delete;
    CrashHandler& operator=(const CrashHandler&) = delete;

    // False on an unsupported platform, when sigaction failed, or with 8 handlers alive already.
    bool isInstalled() const { return installed_; }
    const std::string& directory() const { return directory_; }

    // Dumps go to `directory` from now on (same rules as the constructor's). False, changing
    // nothing, for a directory holding a zero byte. Not while a dump is written on this thread.
    bool setDirectory(const std::string& directory);

    // After each dump that was written completely, `writer` writes a file beside it with the same
    // name and `extension` in place of "dmp" (e.g. "vqr"). The dump is closed before it starts.
    // An empty extension or a null writer turns the companion off.
    void setCompanion(const std::string& extension, CompanionWriter writer, void* context);

    // Writes a dump of the calling thread now, without a crash (no exception record), and calls
    // the call-back like a crash would. Returns the call-back's result, or whether the dump was
    // written when there is no call-back. Not for use inside a signal handler.
    bool writeDumpNow();

private:
    friend struct detail::CrashHandlerAccess;

    // Rebuilds the file names for the current directory and companion; false for a zero byte.
    bool updateTarget();

    std::string directory_;
    std::string companionExtension_;
    // The file names the signal handler writes into (no allocation at dump time). A new target is
    // made for each change and the old ones kept, since a dump on another thread may still use one.
    std::atomic<detail::DumpTarget*> target_{nullptr};
    std::vector<std::unique_ptr<detail::DumpTarget>> targets_;
    DumpCallback callback_;
    void* context_;
    std::atomic<CompanionWriter> companion_{nullptr};
    void* companionContext_ = nullptr;
    bool installed_ = false;
    // The constructing thread's alternate signal stack, if this handler had to give it one.
    detail::AltSignalStack* altStack_ = nullptr;
};

// Writes a zero-terminated text to a file descriptor with the write system call, retrying short
// writes. Async-signal-safe: meant for DumpCallback, e.g. signalSafeWrite(1, "Dump path: ").
bool signalSafeWrite(int fd, const char* text);

}  // namespace vq
