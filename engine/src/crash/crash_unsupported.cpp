// Platforms without a dump writer (anything but Linux on x86_64 or ARM64): the handler is inert.

#include "vq/crash.h"

#include "crash/dump_name.h"
#include "crash/sys.h"

#if !VQ_CRASH_SUPPORTED

#include <cstring>
#include <unistd.h>

namespace vq {

namespace detail {
struct CrashHandlerAccess {};
class AltSignalStack {};
}  // namespace detail

CrashHandler::CrashHandler(const std::string& directory, DumpCallback callback, void* context)
    : directory_(directory), callback_(callback), context_(context) {}

CrashHandler::~CrashHandler() = default;

// Builds no paths and leaves target_ alone, since nothing on these platforms opens a dump file.
bool CrashHandler::updateTarget() { return true; }

bool CrashHandler::setDirectory(const std::string& directory) {
    // Same test as DumpTarget::build, so a directory with an embedded zero is refused here too and
    // the old one stays.
    if (directory.find('\0') != std::string::npos) return false;
    directory_ = directory;
    return true;
}

void CrashHandler::setCompanion(const std::string& extension, CompanionWriter writer, void* context) {
    companionExtension_ = extension;
    companion_.store(writer);
    companionContext_ = context;
}

// The same answer that a handler which failed to install gives elsewhere.
bool CrashHandler::writeDumpNow() { return false; }

bool signalSafeWrite(int fd, const char* text) {
    if (text == nullptr) return false;
    std::size_t size = std::strlen(text);
    // write() may take only part of the text: if 4 of 10 bytes go out, the next round sends the
    // other 6. An error ends with false, though earlier bytes may already be written.
    while (size > 0) {
        ssize_t n = ::write(fd, text, size);
        if (n <= 0) return false;
        text += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace vq

#endif  // !VQ_CRASH_SUPPORTED
