#include "session_log/crash_probe.h"

#if VQ_TEST_HOOKS

#include <cstddef>

// Not static, not inlined, C name: a stack walk of the dump finds it by this name in frame 0.
// The store is written in assembly so that no sanitizer check reports it first: the crash handler
// is what must see it.
extern "C" __attribute__((noinline)) void vq_crash_on_purpose() {
#if defined(__x86_64__)
    asm volatile("movl $1, (%0)" : : "r"(0x10UL) : "memory");
#elif defined(__aarch64__)
    asm volatile("str wzr, [%0]" : : "r"(0x10UL) : "memory");
#else
    *reinterpret_cast<volatile int*>(0x10) = 1;
#endif
    asm volatile("" ::: "memory");  // keep the frame
}

namespace vq::detail {

void crashProbeKey(int code) {
    static std::size_t matched = 0;
    constexpr std::size_t count = sizeof kCrashProbeKeys / sizeof kCrashProbeKeys[0];
    matched = code == kCrashProbeKeys[matched] ? matched + 1 : code == kCrashProbeKeys[0] ? 1 : 0;
    if (matched == count) {
        matched = 0;
        vq_crash_on_purpose();
    }
}

}  // namespace vq::detail

#else

namespace vq::detail {
void crashProbeKey(int) {}
}  // namespace vq::detail

#endif
