/*
 * Splits the work on dump paths in two: the part that allocates runs ahead of time, and the part
 * run while crashing only overwrites bytes in place. build() lays out both paths with room for a
 * name and records where it starts. newName() then fills that gap with a fresh UUID, and gives the
 * companion path the same one so that the two files can be paired. build() must have succeeded
 * before newName() is called.
 */
#include "crash/dump_name.h"

#include "crash/sys.h"

#if VQ_CRASH_SUPPORTED

#include <atomic>
#include <cstdint>

namespace vq::detail {

namespace {

// The SplitMix64 step: a one-to-one mapping, so different inputs never give the same output.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Without a random source: distinct per process, thread, second and call, which is all a file
// name needs.
void fallbackBytes(std::uint8_t* bytes) {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t seed = (static_cast<std::uint64_t>(sys::getpid()) << 32) ^
                         static_cast<std::uint64_t>(sys::gettid()) ^
                         (static_cast<std::uint64_t>(sys::unixTime()) << 16) ^
                         reinterpret_cast<std::uintptr_t>(&seed);
    // The counter changes the input between calls that see the same process, thread and second.
    std::uint64_t a = mix(seed ^ counter.fetch_add(1));
    std::uint64_t b = mix(a);
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(a >> (8 * i));
        bytes[8 + i] = static_cast<std::uint8_t>(b >> (8 * i));
    }
}

}  // namespace

void makeDumpName(char* out) {
    std::uint8_t bytes[16];
    if (!sys::randomBytes(bytes, sizeof bytes)) fallbackBytes(bytes);
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    // Keeps the low six bits: 0xFF becomes 0xBF, so this group starts with 8, 9, a or b.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 1
    char* p = out;
    for (int i = 0; i < 16; ++i) {
        // Dashes before these bytes give groups of 8-4-4-4-12 digits, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) *p++ = '-';
        p = sys::formatHex(p, bytes[i], 2);
    }
    const char suffix[] = ".dmp";
    sys::copyBytes(p, suffix, sizeof suffix);  // with its zero
}

void DumpTarget::newName() {
    makeDumpName(dumpPath.data() + nameOffset);
    if (!companionPath.empty()) {
        // Copies the id alone, so the companion keeps its own extension and terminator.
        sys::copyBytes(companionPath.data() + nameOffset, dumpPath.data() + nameOffset, kDumpIdLength);
    }
}

}  // namespace vq::detail

#endif  // VQ_CRASH_SUPPORTED

namespace vq::detail {

bool DumpTarget::build(const std::string& directory, const std::string& extension) {
    if (directory.find('\0') != std::string::npos || extension.find('\0') != std::string::npos) {
        return false;
    }
    std::string prefix = directory;
    // An empty directory gets no slash: the name is then relative to the working directory, not to
    // the root.
    if (!prefix.empty() && prefix.back() != '/') prefix.push_back('/');
    nameOffset = prefix.size();
    dumpPath.assign(prefix.begin(), prefix.end());
    dumpPath.resize(nameOffset + kDumpNameLength + 1, '\0');
    companionPath.clear();
    if (!extension.empty()) {
        const std::string tail = std::string(kDumpIdLength, '0') + "." + extension;
        companionPath.assign(prefix.begin(), prefix.end());
        companionPath.insert(companionPath.end(), tail.begin(), tail.end());
        companionPath.push_back('\0');
    }
    return true;
}

}  // namespace vq::detail
