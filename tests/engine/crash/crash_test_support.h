// Shared pieces of the crash tests: a temporary folder, finding dumps in it, and the standard
// minidump tools (npm's prebuilt minidump_stackwalk, minidump_dump and dump_syms).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace vqtest {

using TempDir = testsupport::TempDir;

// What a dump of this CPU says about it.
struct DumpCpu {
    std::uint16_t architecture;  // the system info's processor architecture
    std::uint32_t contextFlag;   // the CPU bit of the context record's flags
    const char* walkerName;      // how minidump_stackwalk names the CPU
};
#if defined(__aarch64__)
constexpr DumpCpu kDumpCpu{12, 0x00400000, "arm64"};
#else
constexpr DumpCpu kDumpCpu{9, 0x00100000, "amd64"};
#endif

// The .dmp files directly inside `dir`, sorted.
std::vector<std::string> dumpFilesIn(const std::string& dir);
bool looksLikeDumpName(const std::string& fileName);  // "<uuid>.dmp"
std::string realPath(const std::string& path);
std::string baseName(const std::string& path);

struct StackFrame {
    std::string module;
    std::string function;
};

struct StackWalk {
    std::string error;  // empty when the tool ran and printed a crashed/dumping thread
    std::string os, cpu;
    std::string crashReason, crashAddress;  // empty without an exception
    std::vector<StackFrame> frames;         // of the crashed (or dumping) thread
    std::vector<std::vector<std::string>> modules;  // "Module|..." fields
    std::string raw;
};

// The tools' folder; an explanatory error if the configure-time npm install did not happen.
std::string minidumpToolsError();
std::string minidumpTool(const std::string& name);

// Runs dump_syms on `binary` and lays the result out as <dir>/<module>/<id>/<module>.sym, the
// layout minidump_stackwalk looks up. Returns the module id (from the MODULE line) or an error
// text starting with "error:".
std::string makeSymbols(const std::string& binary, const std::string& dir);
// minidump_stackwalk -m <dump> <symbols>, parsed.
StackWalk stackWalk(const std::string& dump, const std::string& symbolsDir);

}  // namespace vqtest
