// The program the crash tests run: installs a CrashHandler for a directory and then crashes on
// purpose (or not) in the way the first argument says.
//
//   vq_crash_helper <directory> <mode>
//
// Standard output, line by line:
//   "previous: default" or "previous: other"  - what handled the crash signal before install
//   "Dump path: <path>"                       - from the call-back, like the game's
//   "Dump info: succeeded=<0|1> context=<ok|wrong>"
//   "previous handler ran: <signal>"          - mode "chained" only
//   "vm_readv: refused"                       - mode "sandboxed": process_vm_readv is blocked
//   "mapped: <n>"                             - mode "many-files": data files mapped before
// Modes besides the crash kinds: "fsize" (a file-size limit far below a dump's size),
// "many-files" (2,000 mapped data files), "companion" (a companion file beside the dump),
// "companion-faults" (its writer crashes).
// The crash itself happens in vq_test_crash_here, so that a stack walk can name it.

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <cerrno>
#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "vq/crash.h"

namespace {

int gContextMarker = 0;

bool printDumpPath(const char* dumpPath, void* context, bool succeeded) {
    vq::signalSafeWrite(1, "Dump path: ");
    vq::signalSafeWrite(1, dumpPath);
    vq::signalSafeWrite(1, "\n");
    vq::signalSafeWrite(1, succeeded ? "Dump info: succeeded=1" : "Dump info: succeeded=0");
    vq::signalSafeWrite(1, context == &gContextMarker ? " context=ok\n" : " context=wrong\n");
    return succeeded;
}

void say(const char* text) { vq::signalSafeWrite(1, text); }

// A handler that was there before ours: says so and ends the process with its own exit code.
void previousHandler(int signal, siginfo_t*, void*) {
    char line[] = "previous handler ran: 00\n";
    line[22] = static_cast<char>('0' + signal / 10);
    line[23] = static_cast<char>('0' + signal % 10);
    say(line);
    _exit(42);
}

// Makes process_vm_readv fail with EPERM, as a sandbox (seccomp on a phone) may; says whether
// it now does.
bool refuseProcessVmReadv() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_process_vm_readv, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) return false;
    char source = 'x', target = 0;
    iovec local{&target, 1}, remote{&source, 1};
    return syscall(SYS_process_vm_readv, getpid(), &local, 1UL, &remote, 1UL, 0UL) < 0 && errno == EPERM;
}

// Leaves `count` small files mapped read-only, as a game with many open resources has them.
int mapDataFiles(const std::string& dir, int count) {
    const std::string folder = dir + "/files";
    mkdir(folder.c_str(), 0700);
    int mapped = 0;
    for (int i = 0; i < count; ++i) {
        const std::string path = folder + "/data-" + std::to_string(i);
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) continue;
        const char byte = 'v';
        if (write(fd, &byte, 1) == 1 && mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, fd, 0) != MAP_FAILED) ++mapped;
        close(fd);
    }
    return mapped;
}

bool writeCompanion(int fd, const vq::DumpFacts& facts, void* context) {
    if (context != &gContextMarker) return false;
    char text[] = "companion: crashed=0 signal=00\n";
    text[19] = facts.crashed ? '1' : '0';
    text[28] = static_cast<char>('0' + facts.signal / 10);
    text[29] = static_cast<char>('0' + facts.signal % 10);
    return vq::signalSafeWrite(fd, text);
}

// A store to `address`, in assembly so that no sanitizer check runs first.
inline __attribute__((always_inline)) void storeTo(unsigned long address) {
#if defined(__x86_64__)
    asm volatile("movl $1, (%0)" : : "r"(address) : "memory");
#elif defined(__aarch64__)
    asm volatile("str wzr, [%0]" : : "r"(address) : "memory");
#endif
}

bool faultingCompanion(int fd, const vq::DumpFacts&, void*) {
    vq::signalSafeWrite(fd, "half a line");
    storeTo(0x4321UL);
    return true;
}

int gBusFd = -1;
volatile char* gBusPage = nullptr;

}  // namespace

// Not static, not inlined: the stack walk must find this name in frame 0 (or just above libc's
// frames for abort). The faults are written in assembly so that no sanitizer check runs first.
extern "C" __attribute__((noinline)) void vq_test_crash_here(const char* how) {
    if (std::strcmp(how, "segv") == 0) {
        storeTo(0x1234UL);
    } else if (std::strcmp(how, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(how, "raise") == 0) {
        raise(SIGSEGV);  // sent, not a fault: returning from the handler would not end us
#if defined(__x86_64__)
    } else if (std::strcmp(how, "fpe") == 0) {
        // ARM64 has no such fault: an integer division by zero there gives 0.
        asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" : : : "eax", "ecx", "edx");
#endif
    } else if (std::strcmp(how, "ill") == 0) {
#if defined(__x86_64__)
        asm volatile("ud2");
#elif defined(__aarch64__)
        asm volatile("udf #0");
#endif
    } else if (std::strcmp(how, "bus") == 0) {
        gBusPage[0] = 1;  // a page of an empty file: SIGBUS
    }
    asm volatile("" ::: "memory");  // keep the frame
}

#if defined(__aarch64__)
// Known values in x1-x17, x19-x28 (x0 holds the address; x18 is the platform's) and in every
// FP/SIMD register, then the store to 0x1234: the dump must show each of them.
extern "C" __attribute__((noinline)) void vq_test_crash_with_known_registers() {
    register unsigned long address asm("x0") = 0x1234;
    asm volatile(
#define VQ_V(n) "movi v" #n ".16b, #(0x40 + " #n ")\n\t"
        VQ_V(0) VQ_V(1) VQ_V(2) VQ_V(3) VQ_V(4) VQ_V(5) VQ_V(6) VQ_V(7) VQ_V(8) VQ_V(9) VQ_V(10)
        VQ_V(11) VQ_V(12) VQ_V(13) VQ_V(14) VQ_V(15) VQ_V(16) VQ_V(17) VQ_V(18) VQ_V(19) VQ_V(20)
        VQ_V(21) VQ_V(22) VQ_V(23) VQ_V(24) VQ_V(25) VQ_V(26) VQ_V(27) VQ_V(28) VQ_V(29) VQ_V(30)
        VQ_V(31)
#undef VQ_V
#define VQ_X(n) "mov x" #n ", #(0x100 + " #n ")\n\t"
        VQ_X(1) VQ_X(2) VQ_X(3) VQ_X(4) VQ_X(5) VQ_X(6) VQ_X(7) VQ_X(8) VQ_X(9) VQ_X(10) VQ_X(11)
        VQ_X(12) VQ_X(13) VQ_X(14) VQ_X(15) VQ_X(16) VQ_X(17) VQ_X(19) VQ_X(20) VQ_X(21) VQ_X(22)
        VQ_X(23) VQ_X(24) VQ_X(25) VQ_X(26) VQ_X(27) VQ_X(28)
#undef VQ_X
        "str wzr, [%0]"
        :
        : "r"(address)
        : "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "x10", "x11", "x12", "x13", "x14",
          "x15", "x16", "x17", "x19", "x20", "x21", "x22", "x23", "x24", "x25", "x26", "x27", "x28",
          "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10", "v11", "v12", "v13",
          "v14", "v15", "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23", "v24", "v25", "v26",
          "v27", "v28", "v29", "v30", "v31", "memory");
}
#endif

extern "C" __attribute__((noinline)) int vq_test_recurse(int depth) {
    volatile char frame[256];
    frame[0] = static_cast<char>(depth);
    if (depth < 0) return 0;  // never: keeps the compiler from calling this an endless loop
    return vq_test_recurse(depth + 1) + frame[0];
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string dir = argv[1];
    const std::string mode = argv[2];
    const int signal = mode == "abort" ? SIGABRT
                     : mode == "fpe"   ? SIGFPE
                     : mode == "ill"   ? SIGILL
                     : mode == "bus"   ? SIGBUS
                                       : SIGSEGV;
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    const bool wasDefault = !(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_DFL;
    say(wasDefault ? "previous: default\n" : "previous: other\n");

    if (mode == "bus") {
        gBusFd = memfd_create("vq_bus", 0);
        void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, gBusFd, 0);
        if (page == MAP_FAILED) return 3;
        gBusPage = static_cast<volatile char*>(page);
    }
    if (mode == "sandboxed") say(refuseProcessVmReadv() ? "vm_readv: refused\n" : "vm_readv: allowed\n");
    if (mode == "chained") {
        struct sigaction mine {};
        mine.sa_sigaction = previousHandler;
        mine.sa_flags = SA_SIGINFO;
        sigaction(SIGSEGV, &mine, nullptr);
    }
    if (mode == "uninstalled") {
        { vq::CrashHandler gone(dir, printDumpPath, &gContextMarker); }
        vq_test_crash_here("segv");
        return 0;
    }
    if (mode == "nested") {
        mkdir((dir + "/older").c_str(), 0700);
        mkdir((dir + "/newer").c_str(), 0700);
        vq::CrashHandler older(dir + "/older", printDumpPath, &gContextMarker);
        vq::CrashHandler newer(dir + "/newer", printDumpPath, &gContextMarker);
        vq_test_crash_here("segv");
        return 0;
    }

    if (mode == "many-files") {
        const std::string line = "mapped: " + std::to_string(mapDataFiles(dir, 2000)) + "\n";
        say(line.c_str());
    }
    vq::CrashHandler handler(dir, printDumpPath, &gContextMarker);
    if (!handler.isInstalled()) return 4;
    if (mode == "companion") handler.setCompanion("vqr", writeCompanion, &gContextMarker);
    if (mode == "companion-faults") handler.setCompanion("vqr", faultingCompanion, nullptr);
    if (mode == "fsize") {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 4096;  // a dump is much larger
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 5;
    }
    if (mode == "now") {
        say(handler.writeDumpNow() ? "result: 1\n" : "result: 0\n");
        return 0;
    }
    if (mode == "thread") {
        std::thread([] {
            vq_test_crash_here("segv");
            asm volatile("" ::: "memory");  // no tail call: the caller's frame stays on the stack
        }).join();
        return 0;
    }
    if (mode == "two-threads") {
        // Both crash at once; the second must wait for the first one's dump, not write its own.
        std::atomic<bool> go{false};
        auto crash = [&go] {
            while (!go.load()) {
            }
            vq_test_crash_here("segv");
            asm volatile("" ::: "memory");
        };
        std::thread a(crash), b(crash);
        go.store(true);
        a.join();
        b.join();
        return 0;
    }
    if (mode == "overflow") return vq_test_recurse(0);
#if defined(__aarch64__)
    if (mode == "registers") vq_test_crash_with_known_registers();
#endif
    const bool kind = mode == "abort" || mode == "raise" || mode == "fpe" || mode == "ill" || mode == "bus";
    vq_test_crash_here(kind ? mode.c_str() : "segv");
    return 0;  // not reached for a crashing mode
}
