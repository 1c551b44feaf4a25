/*
 * Thin wrappers that enter the kernel through syscall(2), plus small byte and text loops that need
 * no library call. Wrappers that may fail mostly hold an ErrnoKeeper, so callers learn of a
 * failure from the return value and not from errno. Reads and writes start over when a signal
 * interrupts them, while other failures go straight back to the caller. No state is kept between
 * calls.
 */
#include "crash/sys.h"

#if VQ_CRASH_SUPPORTED

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

// syscall(2) only sets errno on failure; keep the caller's errno intact, since the interrupted
// code may be in the middle of reading it.
namespace {
// The destructor runs after the return value has been computed, so the wrapper can still test
// errno itself before the old value comes back.
struct ErrnoKeeper {
    int saved = errno;
    ~ErrnoKeeper() { errno = saved; }
};
}  // namespace

namespace vq::detail::sys {

int open(const char* path, int flags, int mode) {
    ErrnoKeeper keep;
    return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

int close(int fd) {
    ErrnoKeeper keep;
    return static_cast<int>(::syscall(SYS_close, fd));
}

long read(int fd, void* buffer, std::size_t size) {
    ErrnoKeeper keep;
    for (;;) {
        long n = ::syscall(SYS_read, fd, buffer, size);
        // Only an interrupted call is repeated. A short count or 0 at end of file is returned as
        // it is, so callers must loop if they need the full size.
        if (n >= 0 || errno != EINTR) return n;
    }
}

long pread(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
    ErrnoKeeper keep;
    for (;;) {
        long n = ::syscall(SYS_pread64, fd, buffer, size, static_cast<long>(offset));
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool writeAll(int fd, const void* data, std::size_t size) {
    ErrnoKeeper keep;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        long n = ::syscall(SYS_write, fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as failure; otherwise the loop could spin without progress.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int unlink(const char* path) {
    ErrnoKeeper keep;
    return static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

pid_t getpid() { return static_cast<pid_t>(::syscall(SYS_getpid)); }
pid_t gettid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

int tgkill(pid_t pid, pid_t tid, int signal) {
    ErrnoKeeper keep;
    return static_cast<int>(::syscall(SYS_tgkill, pid, tid, signal));
}

long readOwnMemory(void* target, const void* source, std::size_t size) {
    ErrnoKeeper keep;
    iovec local{target, size};
    iovec remote{const_cast<void*>(source), size};
    // One local and one remote range of the same size, with this process as the remote side. The
    // const_cast is only there because iovec has a non-const pointer; the source is just read.
    return ::syscall(SYS_process_vm_readv, getpid(), &local, 1UL, &remote, 1UL, 0UL);
}

bool randomBytes(void* buffer, std::size_t size) {
    ErrnoKeeper keep;
    constexpr unsigned kNonBlocking = 0x1;  // GRND_NONBLOCK: never wait for the entropy pool
    long n = ::syscall(SYS_getrandom, buffer, size, kNonBlocking);
    // An error and a short count both fall through to the device file, which fills the buffer
    // again from its start. A short read there makes the result false.
    if (n == static_cast<long>(size)) return true;
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    n = read(fd, buffer, size);
    close(fd);
    return n == static_cast<long>(size);
}

std::uint32_t unixTime() {
    timespec now{};
    ::syscall(SYS_clock_gettime, CLOCK_REALTIME, &now);
    return static_cast<std::uint32_t>(now.tv_sec);
}

void sleepMilliseconds(int ms) {
    ErrnoKeeper keep;
    // 1500 ms becomes 1 s and 500000000 ns, as tv_nsec must stay below one second. A signal can
    // end the sleep early; the rest is not slept.
    timespec delay{ms / 1000, (ms % 1000) * 1000000L};
    ::syscall(SYS_nanosleep, &delay, nullptr);
}

std::size_t length(const char* text) {
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

void copyBytes(void* target, const void* source, std::size_t size) {
    auto* t = static_cast<unsigned char*>(target);
    const auto* s = static_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < size; ++i) t[i] = s[i];
}

void zeroBytes(void* target, std::size_t size) {
    // Volatile makes each store count, so the compiler can neither drop the loop nor replace it
    // with a memset call.
    auto* t = static_cast<volatile unsigned char*>(target);
    for (std::size_t i = 0; i < size; ++i) t[i] = 0;
}

char* formatHex(char* out, std::uint64_t value, int digits) {
    static const char kDigits[] = "0123456789abcdef";
    // Filled from the last digit backwards: 0x1a2b with 6 digits gives "001a2b", with 2 digits
    // just "2b". No terminating zero is written; the caller adds it at the returned end.
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = kDigits[value & 0xF];
        value >>= 4;
    }
    return out + digits;
}

}  // namespace vq::detail::sys

#endif  // VQ_CRASH_SUPPORTED
