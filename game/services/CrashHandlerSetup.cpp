#include "services/CrashHandlerSetup.h"

#include <mutex>

#include "vq/crash.h"

namespace {

std::mutex gCrashMutex;
vq::CrashHandler* gCrashHandler = nullptr;  // lives until the process ends

}  // namespace

bool DumpCallback(const char* dumpPath, void* /*context*/, bool succeeded) {
    vq::signalSafeWrite(1, "Dump path: ");
    vq::signalSafeWrite(1, dumpPath ? dumpPath : "");
    vq::signalSafeWrite(1, "\n");
    return succeeded;
}

void setUpCrashHandler(const std::string& dumpDir) {
    std::lock_guard<std::mutex> lock(gCrashMutex);
    if (gCrashHandler && gCrashHandler->directory() == dumpDir) return;
    // No filter, DumpCallback on completion, no context; the handler copies the directory.
    gCrashHandler = new vq::CrashHandler(dumpDir, DumpCallback, nullptr);
}

std::string crashDumpDirectory() {
    std::lock_guard<std::mutex> lock(gCrashMutex);
    return gCrashHandler ? gCrashHandler->directory() : std::string();
}
