#include "vq/files.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vq/log.h"

namespace vq {

namespace {

std::string asFolder(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir.push_back('/');
    return dir;
}

bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

template <class Container>
bool readWhole(const std::string& path, Container& out) {
    out.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char chunk[16384];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
        out.insert(out.end(), chunk, chunk + n);
        if (n < sizeof chunk) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

}  // namespace

FileUtils& FileUtils::instance() {
    static FileUtils* utils = new FileUtils;  // lives until the process ends
    return *utils;
}

void FileUtils::setDefaultResourceRoot(const std::string& dir) { root_ = asFolder(dir); }

void FileUtils::addSearchPath(const std::string& path) { added_.push_back(asFolder(path)); }

std::vector<std::string> FileUtils::searchPaths() const {
    std::vector<std::string> roots;
    // The package's folder when the platform named one, else the current folder. Never both: a
    // stray file in whatever folder the program was started from must not shadow a resource.
    roots.push_back(root_);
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

std::string FileUtils::fullPathFor(const std::string& filename) const {
    if (filename.empty()) return {};
    if (isAbsolute(filename)) return isRegularFile(filename) ? filename : std::string();
    for (const std::string& dir : searchPaths()) {
        std::string candidate = dir + filename;
        if (isRegularFile(candidate)) return candidate;
    }
    return {};
}

bool FileUtils::readText(const std::string& filename, std::string& out) const {
    out.clear();
    const std::string path = fullPathFor(filename);
    return !path.empty() && readWhole(path, out);
}

bool FileUtils::readBytes(const std::string& filename, std::vector<std::uint8_t>& out) const {
    out.clear();
    const std::string path = fullPathFor(filename);
    return !path.empty() && readWhole(path, out);
}

std::string FileUtils::writablePath() {
    std::string dir = writableOverride_;
    if (dir.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && isAbsolute(xdg)) {
            dir = asFolder(xdg) + "velquar/";
        } else if (home && *home) {
            dir = asFolder(home) + ".local/share/velquar/";
        } else {
            dir = "velquar-data/";  // no home at all: beside the program's working folder
        }
    }
    if (!createDirectories(dir) && writableLogged_ != dir) {
        writableLogged_ = dir;
        log("files: %s: cannot create the data folder (%s)", dir.c_str(), std::strerror(errno));
    }
    return dir;
}

void FileUtils::setWritablePath(const std::string& dir) { writableOverride_ = asFolder(dir); }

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
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void FileUtils::reset() {
    root_.clear();
    added_.clear();
    writableOverride_.clear();
    writableLogged_.clear();
}

}  // namespace vq
