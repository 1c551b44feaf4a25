/*
 * Swaps the actions of the fatal signals for one handler, puts the old ones back, and gives a
 * thread a separate stack for that handler. A successful install leaves the old actions in
 * gPrevious, slot i for kFatalSignals[i], and restoring reads them from there. Restoring has to
 * come before resending, or the signal would reach the same handler again. The alternate stack
 * belongs to one thread and is set up and taken down apart from the handlers.
 */
#include "crash/signal_install.h"

#include "crash/sys.h"

#if VQ_CRASH_SUPPORTED

#include <sys/mman.h>
#include <unistd.h>

namespace vq::detail {

namespace {
struct sigaction gPrevious[kFatalSignalCount];
bool gHavePrevious = false;
}  // namespace

bool installSignalHandlers(SignalFunction handler) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    for (int s : kFatalSignals) sigaddset(&action.sa_mask, s);
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;

    // Every old action is read before the first is changed, so a failure here leaves the process
    // as it was.
    for (std::size_t i = 0; i < kFatalSignalCount; ++i) {
        if (sigaction(kFatalSignals[i], nullptr, &gPrevious[i]) != 0) return false;
    }
    for (std::size_t i = 0; i < kFatalSignalCount; ++i) {
        if (sigaction(kFatalSignals[i], &action, nullptr) != 0) {
            // If i = 2 fails, slots 0 and 1 are put back; slot 2 was never changed.
            for (std::size_t j = 0; j < i; ++j) sigaction(kFatalSignals[j], &gPrevious[j], nullptr);
            return false;
        }
    }
    gHavePrevious = true;
    return true;
}

void restoreSignalHandlers() {
    if (!gHavePrevious) return;
    for (std::size_t i = 0; i < kFatalSignalCount; ++i) sigaction(kFatalSignals[i], &gPrevious[i], nullptr);
}

void resendSignal(int signal, const siginfo_t* info, pid_t threadId) {
    // Without info the signal counts as sent and is sent again.
    if (info != nullptr && info->si_code > 0) return;
    sys::tgkill(sys::getpid(), threadId, signal);
}

AltSignalStack* AltSignalStack::installForThisThread() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
        current.ss_size >= kMinSize) {
        return nullptr;
    }
    // One guard page below, so that overrunning the handler's stack faults instead of writing
    // over whatever lies there.
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages this is 131072 + 4096 = 135168 bytes, and the usable stack starts at
    // memory + 4096.
    const std::size_t mapped = kSize + page;
    void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    ::mprotect(memory, page, PROT_NONE);

    auto* stack = new AltSignalStack();
    stack->memory_ = memory;
    stack->mappedSize_ = mapped;
    stack->owner_ = sys::gettid();
    stack_t ours{};
    ours.ss_sp = static_cast<char*>(memory) + page;
    ours.ss_size = kSize;
    if (sigaltstack(&ours, &stack->previous_) != 0) {
        ::munmap(memory, mapped);
        delete stack;
        return nullptr;
    }
    return stack;
}

void AltSignalStack::uninstall(AltSignalStack* stack) {
    if (stack == nullptr) return;
    if (sys::gettid() != stack->owner_) return;  // still that thread's stack: leave it
    stack_t current{};
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // ss_sp was set one page past the mapping's start, so the guard page is added before
    // comparing.
    if (sigaltstack(nullptr, &current) == 0 &&
        current.ss_sp == static_cast<char*>(stack->memory_) + page) {
        stack_t previous = stack->previous_;
        if (previous.ss_flags & SS_DISABLE) {
            previous = stack_t{};
            previous.ss_flags = SS_DISABLE;
        }
        // The kernel refuses the switch while the thread is running on this stack; unmapping it
        // then would pull it from under the caller.
        if (sigaltstack(&previous, nullptr) != 0) return;  // in use: leave it
        ::munmap(stack->memory_, stack->mappedSize_);
    }
    // Someone else replaced it since: they own the thread's stack now, ours is unused.
    else {
        ::munmap(stack->memory_, stack->mappedSize_);
    }
    delete stack;
}

}  // namespace vq::detail

#endif  // VQ_CRASH_SUPPORTED
