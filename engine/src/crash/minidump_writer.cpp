#include "crash/minidump_writer.h"

#include "crash/sys.h"

#if VQ_CRASH_SUPPORTED

#include "crash/cpu_context.h"
#include "crash/elf_build_id.h"
#include "crash/file_writer.h"
#include "crash/minidump_format.h"
#include "crash/proc_maps.h"
#include "crash/system_facts.h"

namespace vq::detail {

namespace {

// Static: the handler runs on a small alternate stack, and only one dump is written at a time.
ProcessMaps gMaps;
CpuContext gContext;
unsigned char gIoBuffer[64 * 1024];
constexpr std::uint32_t kMaxStreams = 7;
// Bounds the memory map of a process with a pathological number of mappings.
constexpr std::uint64_t kMaxMemoryInfos = 65536;

// Decodes one UTF-8 code point at *p (advancing it); malformed input gives U+FFFD.
std::uint32_t nextCodePoint(const unsigned char*& p, const unsigned char* end) {
    const std::uint32_t lead = *p++;
    if (lead < 0x80) return lead;
    int extra = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        return 0xFFFD;
    }
    for (int i = 0; i < extra; ++i) {
        if (p == end || (*p & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

// Walks the UTF-16 form of a UTF-8 text; `emit` gets each 16-bit unit.
template <class Emit>
void forEachUtf16Unit(const char* text, std::size_t length, Emit emit) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + length;
    while (p < end) {
        std::uint32_t cp = nextCodePoint(p, end);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            emit(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
            emit(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            emit(static_cast<std::uint16_t>(cp));
        }
    }
}

// A minidump String: byte length, UTF-16LE units, a zero unit. Returns its offset.
std::uint32_t appendString(FileWriter& out, const char* text, std::size_t length) {
    std::uint32_t bytes = 0;
    forEachUtf16Unit(text, length, [&bytes](std::uint16_t) { bytes += 2; });
    out.align(4);
    const std::uint32_t rva = out.appendRecord(bytes);
    forEachUtf16Unit(text, length, [&out](std::uint16_t unit) { out.appendRecord(unit); });
    out.appendRecord(std::uint16_t{0});
    return rva;
}

const char* baseName(const char* path, std::size_t length) {
    const char* name = path;
    for (std::size_t i = 0; i < length; ++i) {
        if (path[i] == '/') name = path + i + 1;
    }
    return name;
}

// CodeView record naming the module's build id, so that symbol files made from the same binary
// match. Empty location if the file has no build id.
md::LocationDescriptor appendCodeView(FileWriter& out, const char* path, std::size_t pathLength) {
    static std::uint8_t id[kMaxBuildIdBytes];
    std::size_t idLength = 0;
    if (!readElfBuildId(path, id, &idLength)) return {0, 0};
    md::CodeViewPdb70 cv{};
    cv.signature = md::kCodeViewPdb70;
    sys::copyBytes(cv.guid, id, idLength < sizeof cv.guid ? idLength : sizeof cv.guid);
    cv.age = 0;
    const char* name = baseName(path, pathLength);
    const std::size_t nameLength = static_cast<std::size_t>(path + pathLength - name);
    out.align(4);
    const std::uint32_t rva = out.appendRecord(cv);
    out.append(name, nameLength);
    out.appendRecord('\0');
    return {static_cast<std::uint32_t>(sizeof cv + nameLength + 1), rva};
}

md::LocationDescriptor appendSystemInfo(FileWriter& out, const SystemFacts& facts) {
    md::SystemInfo info{};
    info.processorArchitecture = kDumpArchitecture;
    info.processorLevel = facts.cpuFamily;
    info.processorRevision = facts.cpuModelStepping;
    info.numberOfProcessors = facts.processorCount;
    info.majorVersion = facts.kernelMajor;
    info.minorVersion = facts.kernelMinor;
    info.buildNumber = facts.kernelPatch;
    info.platformId = md::kPlatformLinux;
    for (int i = 0; i < 3; ++i) info.vendorId[i] = facts.cpuVendor[i];
    info.versionInformation = facts.cpuVersion;
    info.featureInformation = facts.cpuFeatures;
    // The record points at its description string; write the string first.
    info.csdVersionRva = appendString(out, facts.kernelDescription, sys::length(facts.kernelDescription));
    out.align(8);
    return {sizeof info, out.appendRecord(info)};
}

md::LocationDescriptor appendMiscInfo(FileWriter& out) {
    md::MiscInfo misc{};
    misc.sizeOfInfo = sizeof misc;
    misc.flags1 = md::kMiscInfoProcessId;
    misc.processId = static_cast<std::uint32_t>(sys::getpid());
    return {sizeof misc, out.appendRecord(misc)};
}

// The part of the stack worth keeping: from just below the stack pointer (red zone) up to the end
// of its mapping, at most kMaxStackBytes. Empty if the pointer is nowhere near readable memory.
md::MemoryDescriptor appendStack(FileWriter& out, std::uint64_t sp) {
    md::MemoryDescriptor stack{};
    if (gMaps.stackRangeEnd == 0) return stack;
    std::uint64_t start = sp >= kRedZoneBytes ? (sp - kRedZoneBytes) & ~std::uint64_t{15} : 0;
    if (start < gMaps.stackRangeStart) start = gMaps.stackRangeStart;
    std::uint64_t end = gMaps.stackRangeEnd;
    if (end - start > kMaxStackBytes) end = start + kMaxStackBytes;
    out.align(16);
    stack.startOfMemoryRange = start;
    stack.memory.dataSize = static_cast<std::uint32_t>(end - start);
    stack.memory.rva = out.appendMemory(start, end - start);
    return stack;
}

md::LocationDescriptor appendModuleList(FileWriter& out) {
    // Names and CodeView records first, so that the list itself is one contiguous stream.
    static md::Module modules[ProcessMaps::kMaxModules];
    for (std::size_t i = 0; i < gMaps.moduleCount; ++i) {
        const MappedModule& m = gMaps.modules[i];
        md::Module& record = modules[i];
        sys::zeroBytes(&record, sizeof record);
        record.baseOfImage = m.base;
        const std::uint64_t size = m.end - m.base;
        record.sizeOfImage = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
        record.moduleNameRva = appendString(out, gMaps.path(m), m.pathLength);
        record.cvRecord = appendCodeView(out, gMaps.path(m), m.pathLength);
    }
    out.align(4);
    const std::uint32_t count = static_cast<std::uint32_t>(gMaps.moduleCount);
    const std::uint32_t rva = out.appendRecord(count);
    out.append(modules, count * sizeof(md::Module));
    return {static_cast<std::uint32_t>(sizeof count + count * sizeof(md::Module)), rva};
}

std::uint32_t protectionOf(const MapsLine& line) {
    if (line.executable) {
        return line.writable ? md::kPageExecuteReadWrite : line.readable ? md::kPageExecuteRead : md::kPageExecute;
    }
    if (line.writable) return md::kPageReadWrite;
    return line.readable ? md::kPageReadOnly : md::kPageNoAccess;
}

struct MemoryInfoWriter {
    FileWriter* out;
    std::uint64_t count;
};

// Every mapping, as the memory map readers use to tell a wild pointer from a mapped one.
md::LocationDescriptor appendMemoryInfoList(FileWriter& out) {
    md::MemoryInfoListHeader header{sizeof(md::MemoryInfoListHeader), sizeof(md::MemoryInfo), 0};
    out.align(8);
    const std::uint32_t rva = out.appendRecord(header);
    MemoryInfoWriter writer{&out, 0};
    forEachMapsLine(
        [](const MapsLine& line, void* context) {
            auto* w = static_cast<MemoryInfoWriter*>(context);
            if (w->count == kMaxMemoryInfos) return;
            md::MemoryInfo info{};
            info.baseAddress = info.allocationBase = line.start;
            info.regionSize = line.end - line.start;
            info.allocationProtect = info.protect = protectionOf(line);
            info.state = md::kMemCommit;
            const bool file = line.pathLength > 0 && line.path[0] == '/' && line.inode != 0;
            info.type = !file ? md::kMemPrivate : line.executable ? md::kMemImage : md::kMemMapped;
            w->out->appendRecord(info);
            ++w->count;
        },
        &writer);
    header.numberOfEntries = writer.count;
    out.patch(rva, &header, sizeof header);
    return {static_cast<std::uint32_t>(sizeof header + writer.count * sizeof(md::MemoryInfo)), rva};
}

}  // namespace

bool writeMinidump(int fd, const DumpRequest& request, const SystemFacts& facts) {
    FileWriter out(fd, gIoBuffer, sizeof gIoBuffer);
    const std::uint32_t streamCount = request.crashed ? kMaxStreams : kMaxStreams - 1;
    md::Header header{};
    md::DirectoryEntry directory[kMaxStreams]{};
    // Header and directory go in last, once every offset is known.
    out.appendZeros(sizeof header + streamCount * sizeof(md::DirectoryEntry));
    std::uint32_t stream = 0;

    directory[stream++] = {md::kSystemInfoStream, appendSystemInfo(out, facts)};
    directory[stream++] = {md::kMiscInfoStream, appendMiscInfo(out)};

    contextFromUcontext(*request.registers, &gContext);
    // Without the maps the dump still has the registers; the stack and modules are just empty.
    if (!readProcessMaps(stackPointerOf(gContext), &gMaps)) {
        gMaps.moduleCount = 0;
        gMaps.stackRangeEnd = 0;
    }
    out.align(16);
    const md::LocationDescriptor context{sizeof gContext, out.appendRecord(gContext)};
    md::Thread thread{};
    thread.threadId = static_cast<std::uint32_t>(request.threadId);
    thread.stack = appendStack(out, stackPointerOf(gContext));
    thread.context = context;

    out.align(4);
    const std::uint32_t one = 1;
    std::uint32_t rva = out.appendRecord(one);
    out.appendRecord(thread);
    directory[stream++] = {md::kThreadListStream, {sizeof one + sizeof thread, rva}};

    // The same stack bytes, listed again as a memory range for readers that look there.
    rva = out.appendRecord(one);
    out.appendRecord(thread.stack);
    directory[stream++] = {md::kMemoryListStream, {sizeof one + sizeof thread.stack, rva}};

    if (request.crashed) {
        md::ExceptionStream exception{};
        exception.threadId = thread.threadId;
        exception.exceptionRecord.exceptionCode = static_cast<std::uint32_t>(request.signal);
        exception.exceptionRecord.exceptionFlags = static_cast<std::uint32_t>(request.signalCode);
        exception.exceptionRecord.exceptionAddress = request.faultAddress;
        exception.threadContext = context;
        out.align(8);
        directory[stream++] = {md::kExceptionStream, {sizeof exception, out.appendRecord(exception)}};
    }

    directory[stream++] = {md::kModuleListStream, appendModuleList(out)};
    directory[stream++] = {md::kMemoryInfoListStream, appendMemoryInfoList(out)};

    header.signature = md::kSignature;
    header.version = md::kVersion;
    header.streamCount = stream;
    header.streamDirectoryRva = sizeof header;
    header.timeDateStamp = sys::unixTime();
    out.patch(0, &header, sizeof header);
    out.patch(sizeof header, directory, stream * sizeof(md::DirectoryEntry));
    return out.flush();
}

}  // namespace vq::detail

#endif  // VQ_CRASH_SUPPORTED
