// The crashing thread's registers, from the kernel's signal frame (ucontext) into the minidump's
// register record of this CPU: AMD64 on x86_64, ARM64 on aarch64. Plain field copies:
// async-signal-safe.
#pragma once

#include <cstdint>
#include <ucontext.h>

#include "crash/minidump_format.h"
#include "crash/sys.h"

#if VQ_CRASH_SUPPORTED

namespace vq::detail {

#if defined(__x86_64__)
using CpuContext = md::ContextAmd64;
constexpr std::uint16_t kDumpArchitecture = md::kArchitectureAmd64;
#elif defined(__aarch64__)
using CpuContext = md::ContextArm64;
constexpr std::uint16_t kDumpArchitecture = md::kArchitectureArm64;
#endif

void contextFromUcontext(const ucontext_t& uc, CpuContext* out);
std::uint64_t stackPointerOf(const CpuContext& context);

}  // namespace vq::detail

#endif  // VQ_CRASH_SUPPORTED
