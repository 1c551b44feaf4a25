// Installing the fatal-signal handler and putting back what was there before; the alternate
// signal stack it runs on.
#pragma once

#include <csignal>
#include <cstddef>
#include <sys/types.h>

namespace vq::detail {

using SignalFunction = void (*)(int signal, siginfo_t* info, void* ucontext);

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kFatalSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

// Remembers the current action of every fatal signal and installs `handler` for all of them
// (SA_SIGINFO | SA_ONSTACK, with all fatal signals blocked while it runs). On failure puts back
// the ones already changed and returns false. Not async-signal-safe; call once per install.
bool installSignalHandlers(SignalFunction handler);

// Puts back the remembered actions. Only sigaction(2), which is async-signal-safe, so the signal
// handler calls it before handing the signal on.
void restoreSignalHandlers();

// Hands a signal on after the dump, to the actions restoreSignalHandlers() put back. A fault
// (si_code > 0) happens again by itself when the handler returns and re-runs the instruction, so
// nothing is done; a signal that was sent (kill, raise, abort: si_code <= 0) is sent again to the
// same thread, and arrives as soon as the handler returns (it is blocked until then).
void resendSignal(int signal, const siginfo_t* info, pid_t threadId);

// An alternate signal stack for the thread that creates it, so that the handler can run after a
// stack overflow. A thread that already has one at least kMinSize large keeps it.
class AltSignalStack {
public:
    static constexpr std::size_t kMinSize = 64 * 1024;
    static constexpr std::size_t kSize = 128 * 1024;

    // Null if the thread's own stack is good enough or the memory could not be had.
    static AltSignalStack* installForThisThread();
    // Puts back the thread's previous alternate stack and frees this one when called on the
    // thread that installed it; on another thread the stack stays (that thread may still use it).
    static void uninstall(AltSignalStack* stack);

private:
    AltSignalStack() = default;

    void* memory_ = nullptr;
    std::size_t mappedSize_ = 0;
    pid_t owner_ = 0;
    stack_t previous_{};
};

}  // namespace vq::detail
