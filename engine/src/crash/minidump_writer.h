// Writes one minidump file: header and stream directory, system info, process id, the one thread
// (registers and stack copy), its stack as a memory range, the exception (for a crash), the
// module list with build ids, and the memory map.
//
// Async-signal-safe: all buffers are static (one dump at a time; the caller guarantees that),
// file and memory access go through crash/sys.h, and nothing allocates or locks.
#pragma once

#include <cstdint>
#include <sys/types.h>
#include <ucontext.h>

namespace vq::detail {

struct SystemFacts;

// How much of a thread's stack goes into the dump, counted up from the stack pointer.
constexpr std::uint64_t kMaxStackBytes = 256 * 1024;
// The area below the stack pointer that a leaf function may use without moving it.
constexpr std::uint64_t kRedZoneBytes = 128;

struct DumpRequest {
    const ucontext_t* registers = nullptr;  // the thread's registers
    pid_t threadId = 0;
    bool crashed = false;  // a signal: write the exception stream
    int signal = 0;
    int signalCode = 0;  // si_code
    std::uint64_t faultAddress = 0;
};

// Writes the dump to `fd` (open for writing, empty). False if any write failed.
bool writeMinidump(int fd, const DumpRequest& request, const SystemFacts& facts);

}  // namespace vq::detail
