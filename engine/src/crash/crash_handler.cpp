// The handler object, the process-wide list of live handlers, and the signal handler itself.

#include "vq/crash.h"

#include "crash/sys.h"

#if VQ_CRASH_SUPPORTED

#include <atomic>
#include <csignal>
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
// Set once a crash has been dumped. A fault returns from its handler and faults again under the
// restored handlers to end the process; a second thread whose signal was already on its way to
// onFatalSignal can arrive in that moment, after the first has let go of gDumpingThread, and must
// not write a second dump of the same crash.
std::atomic<bool> gCrashDumped{false};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<CrashHandler*>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

void onFatalSignal(int signal, siginfo_t* info, void* ucontext);

// What the dumping thread is doing, for a fault inside that work (see onFatalSignal).
enum class Stage : int { Idle, Dump, Companion, Callback };
std::atomic<Stage> gStage{Stage::Idle};
std::atomic<DumpTarget*> gStageTarget{nullptr};
std::atomic<CrashHandler*> gStageHandler{nullptr};

// A file-size limit must fail the write, not kill the process halfway through the dump: while a
// dump is written, SIGXFSZ is ignored (write() then fails with EFBIG).
class IgnoreFileSizeSignal {
public:
    IgnoreFileSizeSignal() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        saved_ = sigaction(SIGXFSZ, &ignore, &previous_) == 0;
    }
    ~IgnoreFileSizeSignal() {
        if (saved_) sigaction(SIGXFSZ, &previous_, nullptr);
    }

private:
    struct sigaction previous_ {};
    bool saved_ = false;
};

#if defined(__aarch64__)
// The registers of the calling point, for a dump without a crash. Bionic has no getcontext at
// any API level, so ARM64 stores them by hand, on Linux as on a phone: x0-x30, sp, a pc inside
// the caller (inlined), the flags, and the FP/SIMD record the kernel would put in a signal frame
// (which cpu_context.cpp reads).
__attribute__((always_inline)) inline void captureRegisters(ucontext_t* uc) {
    sys::zeroBytes(uc, sizeof *uc);
    std::uint64_t* r = reinterpret_cast<std::uint64_t*>(uc->uc_mcontext.regs);
    asm volatile(
        "stp x0, x1, [%0, #0]\n\t"
        "stp x2, x3, [%0, #16]\n\t"
        "stp x4, x5, [%0, #32]\n\t"
        "stp x6, x7, [%0, #48]\n\t"
        "stp x8, x9, [%0, #64]\n\t"
        "stp x10, x11, [%0, #80]\n\t"
        "stp x12, x13, [%0, #96]\n\t"
        "stp x14, x15, [%0, #112]\n\t"
        "stp x16, x17, [%0, #128]\n\t"
        "stp x18, x19, [%0, #144]\n\t"
        "stp x20, x21, [%0, #160]\n\t"
        "stp x22, x23, [%0, #176]\n\t"
        "stp x24, x25, [%0, #192]\n\t"
        "stp x26, x27, [%0, #208]\n\t"
        "stp x28, x29, [%0, #224]\n\t"
        "str x30, [%0, #240]"
        :
        : "r"(r)
        : "memory");
    std::uint64_t sp, pc, flags, fpsr, fpcr;
    asm volatile("mov %0, sp\n\tadr %1, .\n\tmrs %2, nzcv\n\tmrs %3, fpsr\n\tmrs %4, fpcr"
                 : "=r"(sp), "=r"(pc), "=r"(flags), "=r"(fpsr), "=r"(fpcr));
    uc->uc_mcontext.sp = sp;
    uc->uc_mcontext.pc = pc;
    uc->uc_mcontext.pstate = flags;
    // The FP/SIMD record: {magic, size}, fpsr, fpcr, 32 vector registers; a zero header ends the list.
    unsigned char* record = reinterpret_cast<unsigned char*>(uc->uc_mcontext.__reserved);
    const std::uint32_t header[4] = {0x46508001u, 528u, static_cast<std::uint32_t>(fpsr),
                                     static_cast<std::uint32_t>(fpcr)};
    sys::copyBytes(record, header, sizeof header);
    asm volatile(
        "stp q0, q1, [%0, #0]\n\t"
        "stp q2, q3, [%0, #32]\n\t"
        "stp q4, q5, [%0, #64]\n\t"
        "stp q6, q7, [%0, #96]\n\t"
        "stp q8, q9, [%0, #128]\n\t"
        "stp q10, q11, [%0, #160]\n\t"
        "stp q12, q13, [%0, #192]\n\t"
        "stp q14, q15, [%0, #224]\n\t"
        "stp q16, q17, [%0, #256]\n\t"
        "stp q18, q19, [%0, #288]\n\t"
        "stp q20, q21, [%0, #320]\n\t"
        "stp q22, q23, [%0, #352]\n\t"
        "stp q24, q25, [%0, #384]\n\t"
        "stp q26, q27, [%0, #416]\n\t"
        "stp q28, q29, [%0, #448]\n\t"
        "stp q30, q31, [%0, #480]"
        :
        : "r"(record + 16)
        : "memory");
}
#elif defined(__ANDROID__)
// Bionic has no getcontext: without a capture of our own for this CPU, a dump on demand carries
// no registers (a crash's come from the signal frame).
inline void captureRegisters(ucontext_t* uc) { sys::zeroBytes(uc, sizeof *uc); }
#endif

int createFile(const char* path) {
    return sys::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

struct CrashHandlerAccess {
    // Writes the dump file and its companion, and calls the call-back. Runs in the signal handler
    // (or in writeDumpNow) while this thread holds gDumpingThread.
    static bool dump(CrashHandler& handler, const DumpRequest& request) {
        IgnoreFileSizeSignal noFileSizeSignal;
        DumpTarget* target = handler.target_.load();
        char* path = target->dumpPath.data();
        gStageTarget.store(target);
        gStageHandler.store(&handler);
        gStage.store(Stage::Dump);
        bool written = false;
        // O_EXCL: never write into a file that is already there. A clash of random names is
        // next to impossible, but a retry costs nothing.
        for (int attempt = 0; attempt < 3 && !written; ++attempt) {
            target->newName();
            int fd = createFile(path);
            if (fd < 0) continue;
            written = writeMinidump(fd, request, gFacts);
            written = sys::close(fd) == 0 && written;
            // A torn file has no valid header (it is written last); don't leave it for an uploader.
            if (!written) sys::unlink(path);
            break;
        }
        if (written) writeCompanion(handler, *target, request);
        return finish(handler, path, written);
    }

    // After the dump is closed: a fault in here loses only the companion.
    static void writeCompanion(CrashHandler& handler, DumpTarget& target, const DumpRequest& request) {
        CompanionWriter writer = handler.companion_.load();
        if (writer == nullptr || target.companionPath.empty()) return;
        gStage.store(Stage::Companion);
        const char* path = target.companionPath.data();
        const int fd = createFile(path);
        if (fd < 0) return;
        DumpFacts facts;
        facts.crashed = request.crashed;
        facts.signal = request.signal;
        bool ok = writer(fd, facts, handler.companionContext_);
        ok = sys::close(fd) == 0 && ok;
        if (!ok) sys::unlink(path);
    }

    static bool finish(CrashHandler& handler, const char* path, bool written) {
        gStage.store(Stage::Callback);
        if (handler.callback_ == nullptr) return written;
        return handler.callback_(path, handler.context_, written);
    }

    // A fault inside dump(): what was half-written goes, and the call-back hears what is left.
    static void cleanUpAfterFault() {
        DumpTarget* target = gStageTarget.load();
        CrashHandler* handler = gStageHandler.load();
        if (target == nullptr || handler == nullptr) return;
        switch (gStage.load()) {
            case Stage::Dump:
                sys::unlink(target->dumpPath.data());
                finish(*handler, target->dumpPath.data(), false);
                break;
            case Stage::Companion:
                sys::unlink(target->companionPath.data());
                finish(*handler, target->dumpPath.data(), true);
                break;
            case Stage::Idle:
            case Stage::Callback:
                break;
        }
    }

    static CrashHandler* newest() {
        int count = gHandlerCount.load();
        return count > 0 ? gHandlers[count - 1].load() : nullptr;
    }
};

namespace {

// The faults our own dump code could cause are let through while it runs, so that a fault there
// comes back to onFatalSignal (blocked, the kernel would end the process at once).
void unblockFaults() {
    sigset_t faults;
    sigemptyset(&faults);
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaddset(&faults, s);
    sigprocmask(SIG_UNBLOCK, &faults, nullptr);
}

void onFatalSignal(int signal, siginfo_t* info, void* ucontext) {
    const pid_t self = sys::gettid();
    pid_t expected = 0;
    if (!gDumpingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            // A fault inside our own dump code (the dump, the companion, the call-back, or
            // writeDumpNow): tidy up, no second try.
            CrashHandlerAccess::cleanUpAfterFault();
            gStage.store(Stage::Idle);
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

    CrashHandler* handler = gCrashDumped.load() ? nullptr : CrashHandlerAccess::newest();
    if (handler != nullptr) {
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
        unblockFaults();
        CrashHandlerAccess::dump(*handler, request);
        gCrashDumped.store(true);
    }
    gStage.store(Stage::Idle);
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
    if (!updateTarget()) return;

    std::lock_guard<std::mutex> lock(detail::gRegistryMutex);
    const int count = detail::gHandlerCount.load();
    if (count == detail::kMaxHandlers) return;
    if (count == 0) {
        detail::gatherSystemFacts(&detail::gFacts);
        if (!detail::installSignalHandlers(&detail::onFatalSignal)) return;
        detail::gCrashDumped.store(false);
    }
    altStack_ = detail::AltSignalStack::installForThisThread();
    detail::gHandlers[count].store(this);
    detail::gHandlerCount.store(count + 1);
    installed_ = true;
}

bool CrashHandler::updateTarget() {
    auto target = std::make_unique<detail::DumpTarget>();
    if (!target->build(directory_, companionExtension_)) return false;
    target_.store(target.get());
    targets_.push_back(std::move(target));
    return true;
}

bool CrashHandler::setDirectory(const std::string& directory) {
    if (directory.find('\0') != std::string::npos) return false;
    directory_ = directory;
    return updateTarget();
}

void CrashHandler::setCompanion(const std::string& extension, CompanionWriter writer, void* context) {
    companion_.store(nullptr);
    companionContext_ = context;
    companionExtension_ = writer != nullptr ? extension : std::string();
    if (updateTarget() && !companionExtension_.empty()) companion_.store(writer);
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
#if defined(__aarch64__) || defined(__ANDROID__)
    detail::captureRegisters(&registers);
#else
    getcontext(&registers);  // here, so that the dump's pc lies in this function
#endif
    detail::DumpRequest request;
    request.registers = &registers;
    request.threadId = self;
    const bool result = detail::CrashHandlerAccess::dump(*this, request);
    detail::gStage.store(detail::Stage::Idle);
    detail::gDumpingThread.store(0);
    return result;
}

bool signalSafeWrite(int fd, const char* text) {
    return text != nullptr && detail::sys::writeAll(fd, text, detail::sys::length(text));
}

}  // namespace vq

#endif  // VQ_CRASH_SUPPORTED
