#include "services/CrashHandlerSetup.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "vq/crash.h"
#include "vq/files.h"
#include "vq/log.h"
#include "vq/session_log.h"

namespace {

std::mutex gCrashMutex;
vq::CrashHandler* gCrashHandler = nullptr;  // lives until the process ends

// Beside each dump: the session that led to it, as a script velquar-sim replays.
bool writeSessionLog(int fd, const vq::DumpFacts& facts, void* /*context*/) {
    vq::SessionLog& log = vq::sessionLog();
    const vq::SessionLog::Ending ending{log.frame(), facts.signal};
    return log.writeTo(fd, &ending);
}

}  // namespace

bool DumpCallback(const char* dumpPath, void* /*context*/, bool succeeded) {
    if (!succeeded) {
        // No file is there (a torn one is removed): a path would send whoever reads this to look
        // for a dump that does not exist.
        vq::signalSafeWrite(1, "Dump failed: no dump was written\n");
        return false;
    }
    vq::signalSafeWrite(1, "Dump path: ");
    vq::signalSafeWrite(1, dumpPath ? dumpPath : "");
    vq::signalSafeWrite(1, "\n");
    return true;
}

void setUpCrashHandler(const std::string& dumpDir) {
    std::lock_guard<std::mutex> lock(gCrashMutex);
    // No file name holds a zero byte: the system would see only the text before it.
    if (dumpDir.find('\0') != std::string::npos) {
        vq::log("crash handler: the dump directory holds a zero character; not changed");
        return;
    }
    // On a first run the folder is not there yet (the phone's host names one inside its files
    // folder); the handler only ever writes into it.
    if (!vq::FileUtils::createDirectories(dumpDir)) {
        vq::log("crash handler: %s: cannot create the dump folder (%s)", dumpDir.c_str(), std::strerror(errno));
    }
    // The session log the companion file writes is made here, not in the signal handler.
    vq::sessionLog();
    if (gCrashHandler) {
        // One handler for the process: a new directory only moves where its dumps go.
        gCrashHandler->setDirectory(dumpDir);
        return;
    }
    // No filter, DumpCallback on completion, no context; the handler copies the directory.
    gCrashHandler = new vq::CrashHandler(dumpDir, DumpCallback, nullptr);
    gCrashHandler->setCompanion("vqr", writeSessionLog, nullptr);
}

std::string crashDumpDirectory() {
    std::lock_guard<std::mutex> lock(gCrashMutex);
    return gCrashHandler && gCrashHandler->isInstalled() ? gCrashHandler->directory() : std::string();
}
