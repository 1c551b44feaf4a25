// The minidump crash handler the host asks for (AppActivity.setUpBreakpad): one process-wide
// handler writing dumps into the directory the host names. Never destroyed.
#pragma once

#include <string>

// The handler's completion call-back: prints "Dump path: <path>\n" to standard output, whatever
// `succeeded` says, and returns `succeeded`. Runs inside the signal handler after a crash, so it
// writes with write(2) only: printf could deadlock there, and its buffer would die unflushed with
// the process.
bool DumpCallback(const char* dumpPath, void* context, bool succeeded);

// Installs the handler for `dumpDir`. A second call for the same directory keeps the handler
// there is; one for another directory installs a newer handler, which takes the dumps from then
// on (the older one stays installed underneath, as nothing is ever destroyed).
void setUpCrashHandler(const std::string& dumpDir);

// The directory dumps go to now, or "" before the host asked. For tests and tools.
std::string crashDumpDirectory();
