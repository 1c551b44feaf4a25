// What the file readers share (the file system's in file_utils.cpp, SDL's in
// backends/sdl/sdl_files.cpp): naming what stands where a file should be, and the read loop with
// its size limit.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "vq/files.h"

namespace vq::detail {

// What a non-regular file is, in a log line's words.
inline const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
    if (S_ISFIFO(mode)) return "is a pipe";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

// What stands at `path` on the file system when it is not a regular file; null when a regular
// file or nothing is there.
inline const char* nonFileAt(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return nullptr;
    return kindOf(st.st_mode);
}

inline std::string tooLarge(std::uint64_t size, std::size_t maxBytes) {
    return "too large (" + std::to_string(size) + " bytes, at most " + std::to_string(maxBytes) + ")";
}

// Reads with `read(into, capacity)` (bytes read, 0 at the end, negative on an error whose words
// `error()` gives) into `out`, starting from `expected` bytes, up to one byte past `maxBytes`: a
// file that grew since its size was taken is still caught.
template <class Read, class Error>
bool readUpTo(FileReader::Buffer& out, std::size_t expected, std::size_t maxBytes, Read read, Error error,
              std::string& problem) {
    std::size_t capacity = expected, filled = 0;
    char* data = out.resize(capacity);
    for (;;) {
        if (filled == capacity) {
            if (capacity > maxBytes) break;
            capacity = std::min(maxBytes + 1, std::max<std::size_t>(capacity * 2, 4096));
            data = out.resize(capacity);
        }
        const long n = read(data + filled, capacity - filled);
        if (n < 0) {
            problem = "cannot be read (" + error() + ")";
            out.resize(0);
            return false;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    out.resize(filled);
    if (filled > maxBytes) {
        problem = "too large (more than " + std::to_string(maxBytes) + " bytes)";
        out.resize(0);
        return false;
    }
    return true;
}

}  // namespace vq::detail
