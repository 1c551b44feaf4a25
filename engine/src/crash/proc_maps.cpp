#include "crash/proc_maps.h"

#include "crash/sys.h"

#if VQ_CRASH_SUPPORTED

#include <fcntl.h>

namespace vq::detail {

namespace {

// How far above the stack pointer the stack mapping may start and still count as "the stack":
// a guard gap of the usual size.
constexpr std::uint64_t kMaxGuardGap = 1024 * 1024;
// A maps line is at most a path (PATH_MAX) plus the fixed fields.
constexpr std::size_t kMaxLine = 4096 + 128;
constexpr std::size_t kChunk = 4096;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a number in `base` (16 or 10) at *p, advancing it. False if there is no digit.
bool readNumber(const char*& p, const char* end, int base, std::uint64_t* value) {
    std::uint64_t v = 0;
    const char* start = p;
    while (p < end) {
        int d = hexDigit(*p);
        if (d < 0 || d >= base) break;
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        ++p;
    }
    *value = v;
    return p != start;
}

bool expect(const char*& p, const char* end, char c) {
    if (p >= end || *p != c) return false;
    ++p;
    return true;
}

void skipSpaces(const char*& p, const char* end) {
    while (p < end && *p == ' ') ++p;
}

bool isDevicePath(const char* path, std::size_t length) {
    return length >= 5 && path[0] == '/' && path[1] == 'd' && path[2] == 'e' && path[3] == 'v' &&
           path[4] == '/';
}

bool samePath(const ProcessMaps& maps, const MappedModule& m, const MapsLine& line) {
    if (m.pathLength != line.pathLength) return false;
    const char* a = maps.path(m);
    for (std::size_t i = 0; i < line.pathLength; ++i) {
        if (a[i] != line.path[i]) return false;
    }
    return true;
}

class Collector {
public:
    Collector(std::uint64_t stackPointer, ProcessMaps* maps) : sp_(stackPointer), maps_(maps) {
        maps_->moduleCount = 0;
        maps_->pathBytesUsed = 0;
        maps_->stackRangeStart = maps_->stackRangeEnd = 0;
    }

    void take(const MapsLine& line) {
        takeStack(line);
        takeModule(line);
    }

    // Executable modules only, in address order.
    void finish() {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < maps_->moduleCount; ++i) {
            if (maps_->modules[i].executable) maps_->modules[kept++] = maps_->modules[i];
        }
        maps_->moduleCount = kept;
    }

private:
    void takeStack(const MapsLine& line) {
        if (!line.readable || foundStack_) return;
        if (line.start <= sp_ && sp_ < line.end) {
            maps_->stackRangeStart = line.start;
            maps_->stackRangeEnd = line.end;
            foundStack_ = true;
        } else if (line.start > sp_ && line.start - sp_ <= kMaxGuardGap &&
                   maps_->stackRangeEnd == 0) {
            maps_->stackRangeStart = line.start;
            maps_->stackRangeEnd = line.end;
        }
    }

    void takeModule(const MapsLine& line) {
        if (line.pathLength == 0 || line.path[0] != '/' || line.inode == 0 ||
            isDevicePath(line.path, line.pathLength)) {
            return;
        }
        if (line.offset == 0) {
            startModule(line);
            return;
        }
        // A later segment of the module just started (code, data): widen it.
        if (current_ != nullptr && current_->inode == line.inode && line.start >= current_->end &&
            samePath(*maps_, *current_, line)) {
            current_->end = line.end;
            current_->executable = current_->executable || line.executable;
        }
    }

    void startModule(const MapsLine& line) {
        // The module before showed no code: a mapped data file, not a library. It gives its slot
        // and its path bytes back now, so that a process with thousands of mapped files still
        // has room for every library.
        if (maps_->moduleCount > 0 && !maps_->modules[maps_->moduleCount - 1].executable) {
            maps_->pathBytesUsed = maps_->modules[maps_->moduleCount - 1].pathOffset;
            --maps_->moduleCount;
        }
        current_ = nullptr;
        if (maps_->moduleCount == ProcessMaps::kMaxModules) return;
        if (maps_->pathBytesUsed + line.pathLength + 1 > ProcessMaps::kPathBytes) return;
        MappedModule& m = maps_->modules[maps_->moduleCount++];
        m.base = line.start;
        m.end = line.end;
        m.inode = line.inode;
        m.executable = line.executable;
        m.pathOffset = static_cast<std::uint32_t>(maps_->pathBytesUsed);
        m.pathLength = static_cast<std::uint32_t>(line.pathLength);
        sys::copyBytes(maps_->paths + maps_->pathBytesUsed, line.path, line.pathLength);
        maps_->paths[maps_->pathBytesUsed + line.pathLength] = '\0';
        maps_->pathBytesUsed += line.pathLength + 1;
        current_ = &m;
    }

    std::uint64_t sp_;
    ProcessMaps* maps_;
    MappedModule* current_ = nullptr;
    bool foundStack_ = false;
};

}  // namespace

// "start-end perms offset dev inode   path"
bool parseMapsLine(const char* line, std::size_t length, MapsLine* out) {
    const char* p = line;
    const char* end = line + length;
    std::uint64_t ignored = 0;
    if (!readNumber(p, end, 16, &out->start) || !expect(p, end, '-') ||
        !readNumber(p, end, 16, &out->end) || !expect(p, end, ' ')) {
        return false;
    }
    if (end - p < 5) return false;
    out->readable = p[0] == 'r';
    out->writable = p[1] == 'w';
    out->executable = p[2] == 'x';
    p += 4;
    if (!expect(p, end, ' ') || !readNumber(p, end, 16, &out->offset) || !expect(p, end, ' ') ||
        !readNumber(p, end, 16, &ignored) || !expect(p, end, ':') ||
        !readNumber(p, end, 16, &ignored) || !expect(p, end, ' ') ||
        !readNumber(p, end, 10, &out->inode)) {
        return false;
    }
    skipSpaces(p, end);
    out->path = p;
    out->pathLength = static_cast<std::size_t>(end - p);
    return out->start < out->end;
}

bool forEachMapsLine(MapsVisitor visit, void* context) {
    int fd = sys::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;

    // Static: this runs on the small alternate signal stack. Only one dump is written at a time.
    static char line[kMaxLine];
    static char chunk[kChunk];
    std::size_t lineLength = 0;
    bool overlong = false;  // a line longer than the buffer is dropped whole
    long n = 0;
    while ((n = sys::read(fd, chunk, sizeof chunk)) > 0) {
        for (long i = 0; i < n; ++i) {
            char c = chunk[i];
            if (c != '\n') {
                if (lineLength < kMaxLine) {
                    line[lineLength++] = c;
                } else {
                    overlong = true;
                }
                continue;
            }
            MapsLine parsed;
            if (!overlong && parseMapsLine(line, lineLength, &parsed)) visit(parsed, context);
            lineLength = 0;
            overlong = false;
        }
    }
    sys::close(fd);
    return n == 0;
}

bool readProcessMaps(std::uint64_t stackPointer, ProcessMaps* maps) {
    Collector collector(stackPointer, maps);
    auto take = [](const MapsLine& line, void* c) { static_cast<Collector*>(c)->take(line); };
    if (!forEachMapsLine(take, &collector)) return false;
    collector.finish();
    return true;
}

}  // namespace vq::detail

#endif  // VQ_CRASH_SUPPORTED
