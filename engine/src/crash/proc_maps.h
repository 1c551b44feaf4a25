// Reading /proc/self/maps at crash time: every mapping, the loaded modules (executable file
// mappings, grouped by file) and the readable range around the crashing thread's stack pointer.
//
// The file is read with read(2) in small chunks and parsed line by line into fixed tables inside a
// caller-provided workspace, so this runs in a signal handler with no allocation. Mappings of
// files without code (data files, fonts, pictures) are dropped as soon as they show none, so only
// libraries and programs take room in the table; a process with more of those than the table
// holds keeps the first ones (in address order).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vq::detail {

struct MappedModule {
    std::uint64_t base = 0;  // start of the mapping at file offset 0 (where the ELF header is)
    std::uint64_t end = 0;   // end of the last mapping of the same file that follows it
    std::uint32_t pathOffset = 0;  // into ProcessMaps::paths
    std::uint32_t pathLength = 0;
    std::uint64_t inode = 0;
    bool executable = false;
};

struct ProcessMaps {
    static constexpr std::size_t kMaxModules = 1024;
    static constexpr std::size_t kPathBytes = 192 * 1024;

    MappedModule modules[kMaxModules];
    std::size_t moduleCount = 0;
    char paths[kPathBytes];  // the module paths, each zero-terminated
    std::size_t pathBytesUsed = 0;

    // The readable mapping holding `stackPointer`, or the first one starting just above it (after
    // a stack overflow the pointer sits in the guard gap below the stack). Empty if none.
    std::uint64_t stackRangeStart = 0;
    std::uint64_t stackRangeEnd = 0;

    const char* path(const MappedModule& m) const { return paths + m.pathOffset; }
};

// One line of the maps file, as parsed.
struct MapsLine {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t offset = 0;
    std::uint64_t inode = 0;
    bool readable = false;
    bool writable = false;
    bool executable = false;
    const char* path = nullptr;  // points into the line buffer; empty for anonymous mappings
    std::size_t pathLength = 0;
};

// Parses one line (without its newline). False if it does not look like a maps line.
bool parseMapsLine(const char* line, std::size_t length, MapsLine* out);

// Calls `visit` for every line of /proc/self/maps, in address order. False if the file cannot be
// read. Not reentrant (one static line buffer).
using MapsVisitor = void (*)(const MapsLine& line, void* context);
bool forEachMapsLine(MapsVisitor visit, void* context);

// Fills `maps` from /proc/self/maps; only executable modules are kept. `stackPointer` selects the
// stack range. False if the file cannot be read.
bool readProcessMaps(std::uint64_t stackPointer, ProcessMaps* maps);

}  // namespace vq::detail
