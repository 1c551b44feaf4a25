// System calls and small helpers for code that runs inside a signal handler.
//
// Everything here goes through syscall(2) directly: no stdio, no malloc, no locks, and no libc
// wrapper that a sanitizer intercepts (ASan checks the buffer of write() against its shadow
// memory, which would turn a copy of a crashed stack into a second report). errno is left alone
// where possible; results are "-1 on failure" like the kernel's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
#define VQ_CRASH_SUPPORTED 1
#else
#define VQ_CRASH_SUPPORTED 0
#endif

namespace vq::detail::sys {

int open(const char* path, int flags, int mode = 0);
int close(int fd);
long read(int fd, void* buffer, std::size_t size);
long pread(int fd, void* buffer, std::size_t size, std::uint64_t offset);
// Writes everything, retrying short writes and EINTR; false on any other failure.
bool writeAll(int fd, const void* data, std::size_t size);
int unlink(const char* path);
pid_t getpid();
pid_t gettid();
// Sends `signal` to one thread of this process.
int tgkill(pid_t pid, pid_t tid, int signal);
// Copies `size` bytes of this process's memory at `source` into `target`; returns the bytes
// copied or -1. The kernel does the reading, so an unmapped source gives an error, not a fault.
long readOwnMemory(void* target, const void* source, std::size_t size);
// Fills `buffer` from the kernel's random source; false if it is not available.
bool randomBytes(void* buffer, std::size_t size);
// Seconds since the epoch (the dump's time stamp only).
std::uint32_t unixTime();
void sleepMilliseconds(int ms);

// Zero-terminated string helpers (no libc, so no interceptors and no locale).
std::size_t length(const char* text);
void copyBytes(void* target, const void* source, std::size_t size);
void zeroBytes(void* target, std::size_t size);
// Writes `value` as lower-case hex with exactly `digits` digits; returns the end.
char* formatHex(char* out, std::uint64_t value, int digits);

}  // namespace vq::detail::sys
