/*
 * Loads a whole minidump into memory and turns its streams into plain fields that tests can
 * compare. The constructor fills bytes_, then parse() indexes the stream directory into streams_
 * and decodes the streams it knows through at() and readString(), with fits() checking ranges
 * against the file size. System info is decoded before the thread list because contextSize()
 * depends on the processor architecture. A failure stops the parse with a text in error_, while
 * fields decoded up to then keep their values, so callers look at error() first. The lookups by
 * address or context work on what parse() left behind.
 */
#include "minidump_reader.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vqtest {

namespace {
constexpr std::uint32_t kThreadList = 3, kModuleList = 4, kMemoryList = 5, kException = 6,
                        kSystemInfo = 7, kMiscInfo = 15, kMemoryInfoList = 16;
// Sizes of the records as they lie in the file. 108 is not a multiple of 8, so the 64-bit fields
// of successive modules are not all aligned, which at() copes with by copying.
constexpr std::uint32_t kModuleSize = 108, kThreadSize = 48;
constexpr std::uint16_t kAmd64 = 9, kArm64 = 12;
constexpr std::uint32_t kAmd64ContextSize = 1232, kArm64ContextSize = 912;
}  // namespace

MinidumpFile::MinidumpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error_ = "cannot open " + path;
        return;
    }
    // An empty file opens without trouble and leaves bytes_ empty; parse() then rejects it at the
    // signature.
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!parse() && error_.empty()) error_ = "malformed";
}

// Tests the start first, so the subtraction cannot wrap, and avoids the sum rva + size, which
// could. In a file of 100 bytes (96, 4) fits, (97, 4) does not, and the empty range (100, 0) does.
bool MinidumpFile::fits(std::uint64_t rva, std::uint64_t size) const {
    return rva <= bytes_.size() && size <= bytes_.size() - rva;
}

// Copies the bytes instead of casting the pointer, since file offsets need not be aligned for T. A
// read past the end gives zero and no error, so a caller that must tell the two apart checks
// fits() itself. Values are taken in the host's byte order.
template <class T>
T MinidumpFile::at(std::uint64_t rva) const {
    T value{};
    if (fits(rva, sizeof(T))) std::memcpy(&value, bytes_.data() + rva, sizeof(T));
    return value;
}

// Converts a length-prefixed UTF-16 string to UTF-8. The length counts bytes without the
// terminator, so "A" is stored as length 2 and takes 4 + 2 + 2 = 8 bytes. On failure the caller
// gets false and *out is untouched.
bool MinidumpFile::readString(std::uint32_t rva, std::string* out) const {
    const auto length = at<std::uint32_t>(rva);
    if (!fits(rva, 4ull + length + 2) || length % 2 != 0) return false;
    if (at<std::uint16_t>(rva + 4ull + length) != 0) return false;  // terminator
    out->clear();
    for (std::uint32_t i = 0; i < length; i += 2) {
        std::uint32_t cp = at<std::uint16_t>(rva + 4ull + i);
        // A high surrogate is joined with the unit after it; the length test keeps that second
        // read inside the string. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and
        // the extra step of i skips the second half.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 2 < length) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (at<std::uint16_t>(rva + 6ull + i) - 0xDC00);
            i += 2;
        }
        if (cp < 0x80) {
            out->push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // Three bytes carry 4 + 6 + 6 bits: 0x20AC becomes E2 82 AC.
            out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return true;
}

// The types come out in ascending order, as the map keeps them, and not in the order of the file's
// directory.
std::vector<std::uint32_t> MinidumpFile::streamTypes() const {
    std::vector<std::uint32_t> types;
    for (const auto& [type, range] : streams_) types.push_back(type);
    return types;
}

// Returns false so that parse() can record the reason and leave in one statement.
bool MinidumpFile::fail(const std::string& why) {
    error_ = why;
    return false;
}

bool MinidumpFile::parse() {
    // The fixed header is 32 bytes, and the constant is "MDMP" read as a little-endian number.
    if (!fits(0, 32) || at<std::uint32_t>(0) != 0x504D444D) return fail("no MDMP signature");
    version_ = at<std::uint32_t>(4);
    const auto count = at<std::uint32_t>(8);
    const auto dirRva = at<std::uint32_t>(12);
    if (!fits(dirRva, 12ull * count)) return fail("stream directory out of the file");
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t e = dirRva + 12ull * i;
        // A directory entry is type, size, offset, 4 bytes each. The braces follow DumpRange's
        // member order, size before rva; swapping those members would silently swap the values
        // here.
        DumpRange r{at<std::uint32_t>(e + 4), at<std::uint32_t>(e + 8)};
        if (!fits(r.rva, r.size)) return fail("stream " + std::to_string(i) + " out of the file");
        // emplace() does not overwrite, so a second stream of the same type is reported instead of
        // hiding the first.
        if (!streams_.emplace(at<std::uint32_t>(e), r).second) return fail("duplicate stream");
    }

    // Each known stream is optional: one that is absent leaves its fields at their defaults. This
    // block has to stay ahead of the thread list, whose context check needs processorArchitecture.
    if (auto it = streams_.find(kSystemInfo); it != streams_.end()) {
        const std::uint32_t s = it->second.rva;
        if (it->second.size < 56) return fail("short system info");
        processorArchitecture = at<std::uint16_t>(s);
        platformId = at<std::uint32_t>(s + 20);
        if (!readString(at<std::uint32_t>(s + 24), &osDescription)) return fail("bad OS string");
    }
    if (auto it = streams_.find(kMiscInfo); it != streams_.end()) {
        if (it->second.size < 12) return fail("short misc info");
        processId = at<std::uint32_t>(it->second.rva + 8);
    }
    if (auto it = streams_.find(kThreadList); it != streams_.end()) {
        const std::uint32_t s = it->second.rva;
        const auto n = at<std::uint32_t>(s);
        // The size must match exactly, with no padding after the count: two threads make 4 + 48 *
        // 2 = 100 bytes.
        if (it->second.size != 4 + kThreadSize * n) return fail("thread list size");
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint64_t t = s + 4ull + kThreadSize * i;
            DumpThread thread;
            thread.id = at<std::uint32_t>(t);
            thread.stackStart = at<std::uint64_t>(t + 24);
            thread.stack = {at<std::uint32_t>(t + 32), at<std::uint32_t>(t + 36)};
            thread.context = {at<std::uint32_t>(t + 40), at<std::uint32_t>(t + 44)};
            // A context must have the one size that belongs to this CPU. Without a system info
            // stream, or with an unknown CPU, contextSize() is 0 and a thread with a non-empty
            // context is refused.
            if (!fits(thread.stack.rva, thread.stack.size) || !fits(thread.context.rva, thread.context.size) ||
                thread.context.size != contextSize()) {
                return fail("thread record out of the file");
            }
            threads.push_back(thread);
        }
    }
    if (auto it = streams_.find(kMemoryList); it != streams_.end()) {
        const std::uint32_t s = it->second.rva;
        const auto n = at<std::uint32_t>(s);
        if (it->second.size != 4 + 16 * n) return fail("memory list size");
        for (std::uint32_t i = 0; i < n; ++i) {
            // A memory descriptor is 16 bytes: the 64-bit address in the process, then size and
            // file offset of the copy.
            const std::uint64_t m = s + 4ull + 16 * i;
            DumpRange r{at<std::uint32_t>(m + 8), at<std::uint32_t>(m + 12)};
            if (!fits(r.rva, r.size)) return fail("memory range out of the file");
            memory.emplace_back(at<std::uint64_t>(m), r);
        }
    }
    if (auto it = streams_.find(kException); it != streams_.end()) {
        const std::uint32_t s = it->second.rva;
        if (it->second.size != 168) return fail("exception stream size");
        DumpException e;
        e.threadId = at<std::uint32_t>(s);
        e.code = at<std::uint32_t>(s + 8);
        e.flags = at<std::uint32_t>(s + 12);
        e.address = at<std::uint64_t>(s + 24);
        e.context = {at<std::uint32_t>(s + 160), at<std::uint32_t>(s + 164)};
        // Only the range is checked here; whether the size suits the CPU is left to registers().
        if (!fits(e.context.rva, e.context.size)) return fail("exception context out of the file");
        exception = e;
    }
    if (auto it = streams_.find(kMemoryInfoList); it != streams_.end()) {
        const std::uint32_t s = it->second.rva;
        const auto headerSize = at<std::uint32_t>(s);
        const auto entrySize = at<std::uint32_t>(s + 4);
        const auto n = at<std::uint64_t>(s + 8);
        // This list has a header of its own with a 64-bit count at offset 8, so three entries need
        // 16 + 48 * 3 = 160 bytes.
        if (headerSize != 16 || entrySize != 48 || it->second.size != 16 + 48 * n) return fail("memory info list size");
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t e = s + 16ull + 48 * i;
            memoryMap.push_back({at<std::uint64_t>(e), at<std::uint64_t>(e + 24), at<std::uint32_t>(e + 36),
                                 at<std::uint32_t>(e + 40)});
        }
    }
    if (auto it = streams_.find(kModuleList); it != streams_.end()) {
        const std::uint32_t s = it->second.rva;
        const auto n = at<std::uint32_t>(s);
        if (it->second.size != 4 + kModuleSize * n) return fail("module list size");
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint64_t m = s + 4ull + kModuleSize * i;
            DumpModule module;
            module.base = at<std::uint64_t>(m);
            module.size = at<std::uint32_t>(m + 8);
            if (!readString(at<std::uint32_t>(m + 20), &module.name)) return fail("bad module name");
            DumpRange cv{at<std::uint32_t>(m + 76), at<std::uint32_t>(m + 80)};
            // A module without a debug record is accepted and keeps cvType, debugId and debugFile
            // empty.
            if (cv.size != 0) {
                // The record is 24 bytes of tag, GUID and age followed by the file name, so 25 is
                // the least that leaves room for one byte of name.
                if (cv.size < 25 || !fits(cv.rva, cv.size)) return fail("bad CodeView record");
                module.cvType.assign(reinterpret_cast<const char*>(bytes_.data() + cv.rva), 4);
                char id[64];
                // The first three GUID fields are numbers and print as such; the last 8 bytes
                // print in file order. That is 8 + 4 + 4 + 16 = 32 digits, then the age without
                // leading zeros, so age 1 gives 33 characters.
                std::snprintf(id, sizeof id, "%08X%04X%04X", at<std::uint32_t>(cv.rva + 4),
                              at<std::uint16_t>(cv.rva + 8), at<std::uint16_t>(cv.rva + 10));
                module.debugId = id;
                for (int b = 0; b < 8; ++b) {
                    std::snprintf(id, sizeof id, "%02X", bytes_[cv.rva + 12 + b]);
                    module.debugId += id;
                }
                std::snprintf(id, sizeof id, "%X", at<std::uint32_t>(cv.rva + 20));
                module.debugId += id;
                const char* name = reinterpret_cast<const char*>(bytes_.data() + cv.rva + 24);
                // The name may lack its terminator; the bound keeps the search inside the record.
                module.debugFile.assign(name, strnlen(name, cv.size - 24));
            }
            modules.push_back(module);
        }
    }
    return true;
}

std::uint32_t MinidumpFile::contextSize() const {
    return processorArchitecture == kAmd64 ? kAmd64ContextSize
         : processorArchitecture == kArm64 ? kArm64ContextSize
                                           : 0;
}

std::optional<DumpRegisters> MinidumpFile::registers(const DumpRange& context) const {
    // The test for an empty range is needed for an unknown CPU, where contextSize() is 0 and an
    // empty context would otherwise match.
    if (context.size == 0 || context.size != contextSize() || !fits(context.rva, context.size)) return std::nullopt;
    const std::uint32_t c = context.rva;
    DumpRegisters r;
    if (processorArchitecture == kAmd64) {
        r.flags = at<std::uint32_t>(c + 0x30);
        r.sp = at<std::uint64_t>(c + 0x98);
        r.fp = at<std::uint64_t>(c + 0xA0);
        r.pc = at<std::uint64_t>(c + 0xF8);
        return r;
    }
    // flags, cpsr, x0-x30, sp, pc, v0-v31, fpcr, fpsr.
    r.flags = at<std::uint32_t>(c);
    r.cpsr = at<std::uint32_t>(c + 4);
    // x30 sits at 8 + 8 * 30 = 0xF8, directly before sp at 0x100. The frame pointer is then taken
    // from x29.
    for (int i = 0; i < 31; ++i) r.x.push_back(at<std::uint64_t>(c + 8 + 8 * i));
    r.fp = r.x[29];
    r.sp = at<std::uint64_t>(c + 0x100);
    r.pc = at<std::uint64_t>(c + 0x108);
    for (int i = 0; i < 32; ++i) r.v.emplace_back(at<std::uint64_t>(c + 0x110 + 16 * i), at<std::uint64_t>(c + 0x118 + 16 * i));
    r.fpcr = at<std::uint32_t>(c + 0x310);
    r.fpsr = at<std::uint32_t>(c + 0x314);
    return r;
}

// All 8 bytes must lie in the copy: with a start of 0x7000 and a size of 0x100 the last readable
// address is 0x70F8. The distance from stackStart is the distance from the copy's file offset.
std::optional<std::uint64_t> MinidumpFile::stackWord(const DumpThread& thread, std::uint64_t address) const {
    if (address < thread.stackStart || address + 8 > thread.stackStart + thread.stack.size) return std::nullopt;
    return at<std::uint64_t>(thread.stack.rva + (address - thread.stackStart));
}

// The end is exclusive, so of two touching modules the upper one owns the shared address. The
// pointer refers into modules and lives no longer than this object; null means no module holds the
// address.
const DumpModule* MinidumpFile::moduleAt(std::uint64_t address) const {
    for (const auto& m : modules) {
        if (address >= m.base && address < m.base + m.size) return &m;
    }
    return nullptr;
}

// Comparing the distance from the base avoids a sum that would wrap for a region ending at the top
// of the address space.
const DumpRegion* MinidumpFile::regionAt(std::uint64_t address) const {
    for (const auto& r : memoryMap) {
        if (address >= r.base && address - r.base < r.size) return &r;
    }
    return nullptr;
}

}  // namespace vqtest
