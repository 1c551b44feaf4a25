// A small minidump reader for the tests, written from the public layout independently of the
// writer (it shares no code or struct with it), so that a layout mistake on one side shows up.
// Every offset and size is bounds-checked; a malformed file gives an error text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vqtest {

struct DumpRange {
    std::uint32_t size = 0;
    std::uint32_t rva = 0;
};

struct DumpThread {
    std::uint32_t id = 0;
    std::uint64_t stackStart = 0;
    DumpRange stack;
    DumpRange context;
};

struct DumpModule {
    std::uint64_t base = 0;
    std::uint32_t size = 0;
    std::string name;       // UTF-8
    std::string cvType;     // "RSDS" or empty
    std::string debugId;    // as minidump readers print it: GUID hex (upper case) + age
    std::string debugFile;  // the CodeView record's file name
};

struct DumpException {
    std::uint32_t threadId = 0;
    std::uint32_t code = 0;
    std::uint32_t flags = 0;
    std::uint64_t address = 0;
    DumpRange context;
};

struct DumpRegion {
    std::uint64_t base = 0;
    std::uint64_t size = 0;
    std::uint32_t protect = 0;  // 0x01 none, 0x02 r, 0x04 rw, 0x10 x, 0x20 rx, 0x40 rwx
    std::uint32_t type = 0;
};

// The registers the tests look at, from an AMD64 or an ARM64 context record (which one is
// said by the system info's processor architecture: 9 or 12).
struct DumpRegisters {
    std::uint32_t flags = 0;
    std::uint64_t pc = 0, sp = 0, fp = 0;  // rip, rsp, rbp; pc, sp, x29
    // ARM64 only: x0-x30, cpsr, fpsr, fpcr, and v0-v31 as {low, high} halves.
    std::vector<std::uint64_t> x;
    std::uint32_t cpsr = 0, fpsr = 0, fpcr = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> v;
};

class MinidumpFile {
public:
    // Reads and checks the whole file; error() says what is wrong, if anything.
    explicit MinidumpFile(const std::string& path);

    const std::string& error() const { return error_; }
    std::uint32_t version() const { return version_; }
    std::vector<std::uint32_t> streamTypes() const;
    bool hasStream(std::uint32_t type) const { return streams_.count(type) != 0; }

    std::uint16_t processorArchitecture = 0;
    std::uint32_t platformId = 0;
    std::string osDescription;
    std::uint32_t processId = 0;
    std::vector<DumpThread> threads;
    std::vector<DumpModule> modules;
    std::vector<std::pair<std::uint64_t, DumpRange>> memory;
    std::optional<DumpException> exception;
    std::vector<DumpRegion> memoryMap;

    std::optional<DumpRegisters> registers(const DumpRange& context) const;
    // Reads a 64-bit value of the dumped process's memory from the thread's stack copy.
    std::optional<std::uint64_t> stackWord(const DumpThread& thread, std::uint64_t address) const;
    const DumpModule* moduleAt(std::uint64_t address) const;
    const DumpRegion* regionAt(std::uint64_t address) const;

private:
    std::uint32_t contextSize() const;  // of this file's CPU, 0 if unknown
    bool fits(std::uint64_t rva, std::uint64_t size) const;
    template <class T>
    T at(std::uint64_t rva) const;
    bool readString(std::uint32_t rva, std::string* out) const;
    bool parse();
    bool fail(const std::string& why);

    std::vector<unsigned char> bytes_;
    std::map<std::uint32_t, DumpRange> streams_;
    std::uint32_t version_ = 0;
    std::string error_;
};

}  // namespace vqtest
