// The minidump crash handler the host asks for (AppActivity.setUpBreakpad): one process-wide
// handler writing dumps into the directory the host names. Never destroyed.
#pragma once

#include <string>

// The handler's completion call-back: prints "Dump path: <path>\n" to standard output for a dump
// that was written, "Dump failed: no dump was written\n" (no path) for one that was not, and
// returns `succeeded`. Runs inside the signal handler after a crash, so it
// writes with write(2) only: printf could deadlock there, and its buffer would die unflushed with
// the process.
bool DumpCallback(const char* dumpPath, void* context, bool succeeded);

// Installs the handler for `dumpDir` (made, with its parents, when missing), with the session log
// written beside each dump ("<name>.vqr"); the session log is made here if nothing made it yet. Later calls move the same handler to the directory they name, the last call
// wins. A directory holding a zero character changes nothing (one log line says so).
void setUpCrashHandler(const std::string& dumpDir);

// The directory dumps go to now, or "" while no handler is installed. For tests and tools.
std::string crashDumpDirectory();
