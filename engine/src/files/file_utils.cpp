/*
 * Resolves resource names to paths, reads whole files into the caller's container, and picks and
 * creates the folder for writable data. A relative name is tried under each search path in order
 * and the first regular file wins; its path then goes to the current reader, which fills the
 * container through a small buffer adapter. Stored folders are either empty or end in a slash, so
 * paths are joined by plain concatenation. Failures come back as short texts, and "not found" is
 * also compared against in the lookup code.
 */
#include "vq/files.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/read_whole.h"
#include "vq/log.h"

namespace vq {

namespace {

// Empty stays empty and so means the current folder; adding a slash to it would name the file
// system's root instead.
std::string asFolder(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir.push_back('/');
    return dir;
}

bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// The file system's reader. Files are opened without blocking, so a pipe swapped in after the
// lookup cannot hang the caller.
class PosixReader final : public FileReader {
public:
    // stat follows symbolic links, so a link to a regular file counts as one. Whatever makes stat
    // fail is reported as "not found", the exact text missingReason looks for.
    bool isFile(const std::string& path, std::string* problem) const override {
        struct stat st;
        const bool there = ::stat(path.c_str(), &st) == 0;
        if (there && S_ISREG(st.st_mode)) return true;
        if (problem) *problem = there ? detail::kindOf(st.st_mode) : "not found";
        return false;
    }

    bool readAll(const std::string& path, std::size_t maxBytes, Buffer& out, std::string& problem) const override {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            problem = std::string("cannot be read (") + std::strerror(errno) + ")";
            return false;
        }
        struct stat st;
        // Asks the open descriptor, not the path, so type and size belong to the file actually
        // read even if the name was replaced since the lookup.
        bool ok = ::fstat(fd, &st) == 0;
        if (!ok) {
            problem = std::string("cannot be read (") + std::strerror(errno) + ")";
        } else if (!S_ISREG(st.st_mode)) {
            problem = detail::kindOf(st.st_mode);
            ok = false;
        } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
            problem = detail::tooLarge(static_cast<std::uint64_t>(st.st_size), maxBytes);
            ok = false;
        }
        if (ok) {
            auto read = [fd](char* into, std::size_t capacity) -> long {
                for (;;) {
                    const ssize_t n = ::read(fd, into, capacity);
                    // A signal that arrives before any byte was read is no error, so the read is
                    // simply repeated.
                    if (n < 0 && errno == EINTR) continue;
                    return n;
                }
            };
            auto error = [] { return std::string(std::strerror(errno)); };
            // The size is only what fstat saw and the file may still grow, so the limit is passed
            // along as well.
            ok = detail::readUpTo(out, static_cast<std::size_t>(st.st_size), maxBytes, read, error, problem);
        }
        ::close(fd);
        return ok;
    }
};

const PosixReader kPosixReader;

// A container as the reader's buffer.
template <class Container>
class ContainerBuffer final : public FileReader::Buffer {
public:
    explicit ContainerBuffer(Container& c) : c_(c) {}
    // Resizing may move the storage, so only the pointer from the latest call is valid.
    char* resize(std::size_t size) override {
        c_.resize(size);
        return reinterpret_cast<char*>(c_.data());
    }

private:
    Container& c_;
};

}  // namespace

FileUtils& FileUtils::instance() {
    static FileUtils* utils = new FileUtils;  // lives until the process ends
    return *utils;
}

void FileUtils::setDefaultResourceRoot(const std::string& dir) {
    // Made absolute at once: a path found under a relative root ("rescopy/FruitSplash.plist")
    // is itself relative, and a reader handed it would look it up under the root again.
    std::string folder = dir;
    // With "/opt/game" as the current folder, "res" becomes "/opt/game/res/". If getcwd fails the
    // folder stays relative.
    if (!folder.empty() && !isAbsolute(folder)) {
        std::vector<char> cwd(4096);
        if (::getcwd(cwd.data(), cwd.size())) folder = asFolder(cwd.data()) + folder;
    }
    root_ = asFolder(folder);
}

void FileUtils::addSearchPath(const std::string& path) { added_.push_back(asFolder(path)); }

std::vector<std::string> FileUtils::searchPaths() const {
    std::vector<std::string> roots;
    // The package's folder when the platform named one, else the current folder. Never both: a
    // stray file in whatever folder the program was started from must not shadow a resource.
    roots.push_back(root_);
    // Root "/app/" with "hd/" and "/mnt/" added gives "/app/", "/app/hd/", "/mnt/". A repeated
    // path keeps its first, higher place.
    std::vector<std::string> paths = roots;
    auto push = [&paths](const std::string& p) {
        for (const std::string& q : paths)
            if (q == p) return;
        paths.push_back(p);
    };
    for (const std::string& a : added_) {
        if (isAbsolute(a)) {
            push(a);
        } else {
            for (const std::string& r : roots) push(r + a);
        }
    }
    return paths;
}

// An absolute name bypasses the search paths. An empty result means that no regular file was
// found.
std::string FileUtils::fullPathFor(const std::string& filename) const {
    if (filename.empty()) return {};
    const FileReader& files = reader();
    if (isAbsolute(filename)) return files.isFile(filename, nullptr) ? filename : std::string();
    for (const std::string& dir : searchPaths()) {
        std::string candidate = dir + filename;
        if (files.isFile(candidate, nullptr)) return candidate;
    }
    return {};
}

// Repeats the lookup after a failure to find a candidate that exists but cannot serve, such as a
// directory, and returns the reason for the first one.
std::string FileUtils::missingReason(const std::string& filename) const {
    if (filename.empty()) return "not found";
    std::vector<std::string> candidates;
    if (isAbsolute(filename)) {
        candidates.push_back(filename);
    } else {
        for (const std::string& dir : searchPaths()) candidates.push_back(dir + filename);
    }
    for (const std::string& candidate : candidates) {
        std::string why;
        if (!reader().isFile(candidate, &why) && why != "not found") return why;
    }
    return "not found";
}

template <class Container>
bool FileUtils::read(const std::string& filename, Container& out, std::string* problem, std::size_t maxBytes) const {
    out.clear();
    std::string why;
    const std::string path = fullPathFor(filename);
    if (path.empty()) why = missingReason(filename);
    ContainerBuffer<Container> buffer(out);
    const bool ok = !path.empty() && reader().readAll(path, maxBytes, buffer, why);
    // The reader may have filled part of the container before failing; the caller gets all or
    // nothing.
    if (!ok) out.clear();
    if (!ok && problem) *problem = why;
    return ok;
}

bool FileUtils::readText(const std::string& filename, std::string& out, std::string* problem,
                         std::size_t maxBytes) const {
    return read(filename, out, problem, maxBytes);
}

bool FileUtils::readBytes(const std::string& filename, std::vector<std::uint8_t>& out, std::string* problem,
                          std::size_t maxBytes) const {
    return read(filename, out, problem, maxBytes);
}

// Only the pointer is kept, so the reader must outlive its use here. Null brings back the file
// system's reader.
void FileUtils::setReader(const FileReader* reader) { reader_ = reader; }

const FileReader& FileUtils::reader() const { return reader_ ? *reader_ : kPosixReader; }

// The name becomes a single path component in writablePath, so a slash or a dot name, which would
// lead to another folder, is refused and the old name kept.
void FileUtils::setApplicationName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        log("files: '%s' is no folder name; the data folder stays '%s'", name.c_str(), appName_.c_str());
        return;
    }
    appName_ = name;
}

// An override wins, then an absolute XDG_DATA_HOME, then HOME: "/home/u" gives
// "/home/u/.local/share/" plus the application name and a slash. The path is returned even when
// the folder could not be created.
std::string FileUtils::writablePath() {
    std::string dir = writableOverride_;
    if (dir.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && isAbsolute(xdg)) {
            dir = asFolder(xdg) + appName_ + "/";
        } else if (home && *home) {
            dir = asFolder(home) + ".local/share/" + appName_ + "/";
        } else {
            dir = appName_ + "-data/";  // no home at all: beside the program's working folder
        }
    }
    // Creation is tried again on each call, but repeated failures for the same folder are logged
    // once.
    if (!createDirectories(dir) && writableLogged_ != dir) {
        writableLogged_ = dir;
        log("files: %s: cannot create the data folder (%s)", dir.c_str(), std::strerror(errno));
    }
    return dir;
}

void FileUtils::setWritablePath(const std::string& dir) { writableOverride_ = asFolder(dir); }

// Creates each level in turn: "/a/b/" makes "/a", then "/a/b", and the last round finds the folder
// already there.
bool FileUtils::createDirectories(const std::string& dir) {
    if (dir.empty()) return true;
    std::string partial;
    partial.reserve(dir.size());
    for (std::size_t i = 0; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            if (!partial.empty() && partial != "/") {
                if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
            }
        }
        if (i < dir.size()) partial.push_back(dir[i]);
    }
    // EEXIST is also what mkdir reports for a plain file of that name, so the result is checked to
    // be a directory.
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The reader and the application name survive a reset.
void FileUtils::reset() {
    root_.clear();
    added_.clear();
    writableOverride_.clear();
    writableLogged_.clear();
}

}  // namespace vq
