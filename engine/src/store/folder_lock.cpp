#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "vq/files.h"
#include "vq/store.h"

namespace vq {

namespace {

std::string withSlash(const std::string& folder) {
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

// The pid the holder wrote into the lock file, or "" if it cannot be read.
std::string holderOf(int fd) {
    char buf[24] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return "";
    std::string text(buf, static_cast<std::size_t>(n));
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return "";
    return text;
}

}  // namespace

bool lockDataFolder(const std::string& folder, std::string& error) {
    // Lock files held by this process, by folder; never closed: closing would drop the lock.
    static std::map<std::string, int> held;
    const std::string dir = withSlash(folder);
    if (held.count(dir)) return true;
    if (!FileUtils::createDirectories(dir)) {
        error = "cannot make the data folder " + dir;
        return false;
    }
    const std::string path = dir + FileUtils::instance().applicationName() + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot open " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        if (why == EWOULDBLOCK) {
            const std::string pid = holderOf(fd);
            error = "the data folder " + dir + " is in use by another program" +
                    (pid.empty() ? "" : " (pid " + pid + ")");
        } else {
            error = "cannot lock " + path + " (" + std::strerror(why) + ")";
        }
        ::close(fd);
        return false;
    }
    // Who holds it, for the message another program gives; the lock itself is the flock.
    const std::string pid = std::to_string(static_cast<long long>(::getpid())) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    held.emplace(dir, fd);
    return true;
}

}  // namespace vq
