// The handler object, the process-wide list of live handlers, and the signal handler itself.

#include "vq/crash.h"

#include "crash/sys.h"

#if VQ_CRASH_SUPPORTED

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <ucontext.h>

#include "crash/dump_name.h"
#include "crash/minidump_writer.h"
#include "crash/signal_install.h"
#include "crash/system_facts.h"

namespace vq {

namespace detail {

namespace {

// Live handlers, oldest first; the newest takes the dumps. Changed under the mutex by
// constructors and destructors, read lock-free by the signal handler.
constexpr int kMaxHandlers = 8;
std::mutex gRegistryMutex;
std::atomic<CrashHandler*> gHandlers[kMaxHandlers];
std::atomic<int> gHandlerCount{0};
SystemFacts gFacts;

// The thread writing a dump right now, 0 if none. One dump at a time: the writer's buffers are
// shared, and a second crashing thread has nothing to add once the first has the process.
std::atomic<pid_t> gDumpingThread{0};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<CrashHandler*>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

void onFatalSignal(int signal, siginfo_t* info, void* ucontext);

}  // namespace

struct CrashHandlerAccess {
    // Writes the dump file and calls the call-back. Runs in the signal handler (or in
    // writeDumpNow) while this thread holds gDumpingThread.
    static bool dump(CrashHandler& handler, const DumpRequest& request) {
        char* path = handler.path_.data();
        bool written = false;
        // O_EXCL: never write into a file that is already there. A clash of random names is
        // next to impossible, but a retry costs nothing.
        for (int attempt = 0; attempt < 3 && !written; ++attempt) {
            makeDumpName(path + handler.nameOffset_);
            int fd = sys::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) continue;
            written = writeMinidump(fd, request, gFacts);
            written = sys::close(fd) == 0 && written;
            // A torn file has no valid header (it is written last); don't leave it for an uploader.
            if (!written) sys::unlink(path);
            break;
        }
        if (handler.callback_ == nullptr) return written;
        return handler.callback_(path, handler.context_, written);
    }

    static CrashHandler* newest() {
        int count = gHandlerCount.load();
        return count > 0 ? gHandlers[count - 1].load() : nullptr;
    }
};

namespace {

void onFatalSignal(int signal, siginfo_t* info, void* ucontext) {
    const pid_t self = sys::gettid();
    pid_t expected = 0;
    if (!gDumpingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            // A fault inside our own dump code (writeDumpNow, or the call-back): no second try.
            restoreSignalHandlers();
        } else {
            // Another thread is dumping and will end the process. If it hands the signal to a
            // previous handler that lets the process live, the handlers are back to the previous
            // ones by then and this thread's signal goes there too.
            while (gDumpingThread.load() != 0) sys::sleepMilliseconds(10);
        }
        resendSignal(signal, info, self);
        return;
    }

    if (CrashHandler* handler = CrashHandlerAccess::newest()) {
        DumpRequest request;
        request.registers = static_cast<const ucontext_t*>(ucontext);
        request.threadId = self;
        request.crashed = true;
        request.signal = signal;
        request.signalCode = info != nullptr ? info->si_code : 0;
        // si_addr is only meaningful for faults; for a sent signal the union holds the sender.
        if (info != nullptr && info->si_code > 0) {
            request.faultAddress = reinterpret_cast<std::uintptr_t>(info->si_addr);
        }
        CrashHandlerAccess::dump(*handler, request);
    }
    // Chain: whatever handled these signals before (often the default action, which ends the
    // process with this signal) takes this one now.
    restoreSignalHandlers();
    resendSignal(signal, info, self);
    gDumpingThread.store(0);
}

}  // namespace
}  // namespace detail

CrashHandler::CrashHandler(const std::string& directory, DumpCallback callback, void* context)
    : directory_(directory), callback_(callback), context_(context) {
    path_.assign(directory_.begin(), directory_.end());
    if (!directory_.empty() && directory_.back() != '/') path_.push_back('/');
    nameOffset_ = path_.size();
    path_.resize(nameOffset_ + detail::kDumpNameLength + 1, '\0');

    std::lock_guard<std::mutex> lock(detail::gRegistryMutex);
    const int count = detail::gHandlerCount.load();
    if (count == detail::kMaxHandlers) return;
    if (count == 0) {
        detail::gatherSystemFacts(&detail::gFacts);
        if (!detail::installSignalHandlers(&detail::onFatalSignal)) return;
    }
    altStack_ = detail::AltSignalStack::installForThisThread();
    detail::gHandlers[count].store(this);
    detail::gHandlerCount.store(count + 1);
    installed_ = true;
}

CrashHandler::~CrashHandler() {
    if (!installed_) return;
    std::lock_guard<std::mutex> lock(detail::gRegistryMutex);
    int count = detail::gHandlerCount.load();
    int at = 0;
    while (at < count && detail::gHandlers[at].load() != this) ++at;
    if (at == count) return;
    // Shrink the count first so that the signal handler never sees a half-moved list.
    detail::gHandlerCount.store(at);
    for (int i = at + 1; i < count; ++i) detail::gHandlers[i - 1].store(detail::gHandlers[i].load());
    detail::gHandlers[count - 1].store(nullptr);
    detail::gHandlerCount.store(count - 1);
    if (count == 1) detail::restoreSignalHandlers();
    detail::AltSignalStack::uninstall(altStack_);
}

bool CrashHandler::writeDumpNow() {
    if (!installed_) return false;
    const pid_t self = detail::sys::gettid();
    pid_t expected = 0;
    if (!detail::gDumpingThread.compare_exchange_strong(expected, self)) return false;
    ucontext_t registers;
    getcontext(&registers);
    detail::DumpRequest request;
    request.registers = &registers;
    request.threadId = self;
    const bool result = detail::CrashHandlerAccess::dump(*this, request);
    detail::gDumpingThread.store(0);
    return result;
}

bool signalSafeWrite(int fd, const char* text) {
    return text != nullptr && detail::sys::writeAll(fd, text, detail::sys::length(text));
}

}  // namespace vq

#endif  // VQ_CRASH_SUPPORTED
