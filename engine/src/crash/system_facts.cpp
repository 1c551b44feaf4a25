/*
 * Fills a SystemFacts from cpuid, sysconf and uname. Each source is handled by itself: if cpuid or
 * uname fails, its fields keep the values they had.
 */
#include "crash/system_facts.h"

#include "crash/sys.h"

#if VQ_CRASH_SUPPORTED

#if defined(__x86_64__)
#include <cpuid.h>
#endif
#include <cstdio>
#include <sys/utsname.h>
#include <unistd.h>

namespace vq::detail {

void gatherSystemFacts(SystemFacts* facts) {
#if defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx)) {
        facts->cpuVendor[0] = ebx;  // "Genu" "ineI" "ntel": ebx, edx, ecx
        facts->cpuVendor[1] = edx;
        facts->cpuVendor[2] = ecx;
    }
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        facts->cpuVersion = eax;
        facts->cpuFeatures = edx;
        unsigned family = (eax >> 8) & 0xF;
        unsigned model = (eax >> 4) & 0xF;
        // The extended fields are added to the basic ones. For eax = 0x906EA the family is 6, the
        // model 0xE + 0x90 = 0x9E and the stepping 0xA, stored as 0x9E0A.
        if (family == 0xF) family += (eax >> 20) & 0xFF;
        if (family >= 0x6) model += ((eax >> 16) & 0xF) << 4;
        facts->cpuFamily = static_cast<std::uint16_t>(family);
        facts->cpuModelStepping = static_cast<std::uint16_t>((model << 8) | (eax & 0xF));
    }
#endif
    // ARM64 has no user-readable CPU identity worth the trouble: the record's CPU fields stay 0.
    long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    // Clamped to fit eight bits: an error (-1) becomes 1, and 300 becomes 255.
    facts->processorCount = static_cast<std::uint8_t>(cpus < 1 ? 1 : (cpus > 255 ? 255 : cpus));

    utsname names{};
    if (::uname(&names) == 0) {
        // Parsing stops at the first mismatch: "6.8.0-45-generic" gives 6, 8 and 0, while
        // "6.8-rc1" leaves kernelPatch untouched.
        std::sscanf(names.release, "%u.%u.%u", &facts->kernelMajor, &facts->kernelMinor,
                    &facts->kernelPatch);
        std::snprintf(facts->kernelDescription, sizeof facts->kernelDescription, "%s %s %s %s",
                      names.sysname, names.release, names.version, names.machine);
    }
}

}  // namespace vq::detail

#endif  // VQ_CRASH_SUPPORTED
