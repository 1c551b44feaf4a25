#include "services/CrashHandlerSetup.h"

#include <mutex>

#include "vq/crash.h"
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
    vq::signalSafeWrite(1, "Dump path: ");
    vq::signalSafeWrite(1, dumpPath ? dumpPath : "");
    vq::signalSafeWrite(1, "\n");
    return succeeded;
}

void setUpCrashHandler(const std::string& dumpDir) {
    std::lock_guard<std::mutex> lock(gCrashMutex);
    // No file name holds a zero byte: the system would see only the text before it.
    if (dumpDir.find('\0') != std::string::npos) {
        vq::log("crash handler: the dump directory holds a zero character; not changed");
        return;
    }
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
