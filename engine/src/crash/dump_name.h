// Unique dump file names, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx.dmp" (a random UUID), made
// without allocation from the kernel's random source, or from process facts where it has none;
// and the paths a handler writes them into.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vq::detail {

constexpr std::size_t kDumpIdLength = 36;                 // the UUID
constexpr std::size_t kDumpNameLength = kDumpIdLength + 4;  // and ".dmp", without terminator

// Writes the name and a terminating zero: kDumpNameLength + 1 bytes.
void makeDumpName(char* out);

// "<directory>/<name>.dmp" and, with a companion, "<directory>/<name>.<extension>", allocated
// once; at dump time the name goes into both tails at nameOffset.
struct DumpTarget {
    std::vector<char> dumpPath;
    std::vector<char> companionPath;  // empty without a companion
    std::size_t nameOffset = 0;

    // False for a directory or extension holding a zero byte: the system would read a shorter
    // path than the one asked for.
    bool build(const std::string& directory, const std::string& extension);
    // A fresh name into dumpPath, and the same name into companionPath.
    void newName();
};

}  // namespace vq::detail
