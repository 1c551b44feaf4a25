// Facts about the machine for the dump's system-info stream. Gathered once when the first handler
// is installed (uname and sysconf are not async-signal-safe), read at crash time.
#pragma once

#include <cstdint>

namespace vq::detail {

struct SystemFacts {
    std::uint16_t cpuFamily = 0;
    std::uint16_t cpuModelStepping = 0;  // model << 8 | stepping
    std::uint32_t cpuVendor[3] = {};
    std::uint32_t cpuVersion = 0;
    std::uint32_t cpuFeatures = 0;
    std::uint8_t processorCount = 0;
    std::uint32_t kernelMajor = 0, kernelMinor = 0, kernelPatch = 0;
    char kernelDescription[4 * 65 + 4] = {};  // "Linux <release> <version> <machine>"
};

// Fills `facts` (not from a signal handler).
void gatherSystemFacts(SystemFacts* facts);

}  // namespace vq::detail
