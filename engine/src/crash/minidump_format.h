// The on-disk records of a minidump file, as the public minidump layout defines them: all
// little-endian, offsets ("RVA") counted from the start of the file. Only the records this writer
// emits are here. Sizes are pinned by static_assert because readers index arrays of them.
#pragma once

#include <cstdint>

namespace vq::detail::md {

constexpr std::uint32_t kSignature = 0x504D444D;  // "MDMP"
constexpr std::uint32_t kVersion = 0xA793;

// Stream types.
constexpr std::uint32_t kThreadListStream = 3;
constexpr std::uint32_t kModuleListStream = 4;
constexpr std::uint32_t kMemoryListStream = 5;
constexpr std::uint32_t kExceptionStream = 6;
constexpr std::uint32_t kSystemInfoStream = 7;
constexpr std::uint32_t kMiscInfoStream = 15;
constexpr std::uint32_t kMemoryInfoListStream = 16;

constexpr std::uint16_t kArchitectureAmd64 = 9;
constexpr std::uint16_t kArchitectureArm64 = 12;
constexpr std::uint32_t kPlatformLinux = 0x8201;

// Context flags of an AMD64 register record.
constexpr std::uint32_t kContextAmd64 = 0x00100000;
constexpr std::uint32_t kContextControl = kContextAmd64 | 0x1;   // rip, rsp, rbp, eflags, cs, ss
constexpr std::uint32_t kContextInteger = kContextAmd64 | 0x2;   // the other general registers
constexpr std::uint32_t kContextSegments = kContextAmd64 | 0x4;  // ds, es, fs, gs
constexpr std::uint32_t kContextFloatingPoint = kContextAmd64 | 0x8;  // the FXSAVE area

// Context flags of an ARM64 register record.
constexpr std::uint32_t kContextArm64 = 0x00400000;
constexpr std::uint32_t kContextArm64Control = kContextArm64 | 0x1;  // fp, lr, sp, pc, cpsr
constexpr std::uint32_t kContextArm64Integer = kContextArm64 | 0x2;  // x0-x28
constexpr std::uint32_t kContextArm64FloatingPoint = kContextArm64 | 0x4;  // v0-v31, fpcr, fpsr

constexpr std::uint32_t kCodeViewPdb70 = 0x53445352;  // "RSDS"
constexpr std::uint32_t kMiscInfoProcessId = 0x1;

struct LocationDescriptor {
    std::uint32_t dataSize;
    std::uint32_t rva;
};
static_assert(sizeof(LocationDescriptor) == 8);

struct Header {
    std::uint32_t signature;
    std::uint32_t version;
    std::uint32_t streamCount;
    std::uint32_t streamDirectoryRva;
    std::uint32_t checksum;
    std::uint32_t timeDateStamp;
    std::uint64_t flags;
};
static_assert(sizeof(Header) == 32);

struct DirectoryEntry {
    std::uint32_t streamType;
    LocationDescriptor location;
};
static_assert(sizeof(DirectoryEntry) == 12);

struct MemoryDescriptor {
    std::uint64_t startOfMemoryRange;
    LocationDescriptor memory;
};
static_assert(sizeof(MemoryDescriptor) == 16);

struct Thread {
    std::uint32_t threadId;
    std::uint32_t suspendCount;
    std::uint32_t priorityClass;
    std::uint32_t priority;
    std::uint64_t teb;
    MemoryDescriptor stack;
    LocationDescriptor context;
};
static_assert(sizeof(Thread) == 48);

// Lists (threads, modules, memory ranges) are a 32-bit count followed directly by the entries.

struct FixedFileInfo {
    std::uint32_t words[13];
};
static_assert(sizeof(FixedFileInfo) == 52);

// 108 bytes: the 64-bit fields sit at 4-byte offsets, hence packed.
struct __attribute__((packed)) Module {
    std::uint64_t baseOfImage;
    std::uint32_t sizeOfImage;
    std::uint32_t checksum;
    std::uint32_t timeDateStamp;
    std::uint32_t moduleNameRva;  // a String
    FixedFileInfo versionInfo;
    LocationDescriptor cvRecord;
    LocationDescriptor miscRecord;
    std::uint64_t reserved0;
    std::uint64_t reserved1;
};
static_assert(sizeof(Module) == 108);

// A String is a 32-bit byte length (without the terminator) followed by that many bytes of
// UTF-16LE and a 16-bit zero.

// CodeView record, followed by the zero-terminated debug file name.
struct __attribute__((packed)) CodeViewPdb70 {
    std::uint32_t signature;  // kCodeViewPdb70
    std::uint8_t guid[16];    // for ELF: the first 16 bytes of the build id, as stored
    std::uint32_t age;        // 0 for ELF
};
static_assert(sizeof(CodeViewPdb70) == 24);

struct Exception {
    std::uint32_t exceptionCode;   // the signal number
    std::uint32_t exceptionFlags;  // the signal's si_code
    std::uint64_t exceptionRecord;
    std::uint64_t exceptionAddress;  // the fault address, 0 for a signal sent by a process
    std::uint32_t numberParameters;
    std::uint32_t unusedAlignment;
    std::uint64_t exceptionInformation[15];
};
static_assert(sizeof(Exception) == 152);

struct ExceptionStream {
    std::uint32_t threadId;
    std::uint32_t alignment;
    Exception exceptionRecord;
    LocationDescriptor threadContext;
};
static_assert(sizeof(ExceptionStream) == 168);

struct SystemInfo {
    std::uint16_t processorArchitecture;
    std::uint16_t processorLevel;     // CPU family
    std::uint16_t processorRevision;  // model << 8 | stepping
    std::uint8_t numberOfProcessors;
    std::uint8_t productType;
    std::uint32_t majorVersion;  // kernel release x.y.z
    std::uint32_t minorVersion;
    std::uint32_t buildNumber;
    std::uint32_t platformId;
    std::uint32_t csdVersionRva;  // a String: the full kernel description
    std::uint16_t suiteMask;
    std::uint16_t reserved2;
    std::uint32_t vendorId[3];  // CPUID leaf 0
    std::uint32_t versionInformation;  // CPUID leaf 1 eax
    std::uint32_t featureInformation;  // CPUID leaf 1 edx
    std::uint32_t amdExtendedCpuFeatures;
};
static_assert(sizeof(SystemInfo) == 56);

struct MiscInfo {
    std::uint32_t sizeOfInfo;
    std::uint32_t flags1;
    std::uint32_t processId;
    std::uint32_t processCreateTime;
    std::uint32_t processUserTime;
    std::uint32_t processKernelTime;
};
static_assert(sizeof(MiscInfo) == 24);

// The memory map: a header, then one entry per mapping.
struct MemoryInfoListHeader {
    std::uint32_t sizeOfHeader;
    std::uint32_t sizeOfEntry;
    std::uint64_t numberOfEntries;
};
static_assert(sizeof(MemoryInfoListHeader) == 16);

struct MemoryInfo {
    std::uint64_t baseAddress;
    std::uint64_t allocationBase;
    std::uint32_t allocationProtect;
    std::uint32_t alignment1;
    std::uint64_t regionSize;
    std::uint32_t state;
    std::uint32_t protect;
    std::uint32_t type;
    std::uint32_t alignment2;
};
static_assert(sizeof(MemoryInfo) == 48);

// Page protections, state and kinds of a MemoryInfo.
constexpr std::uint32_t kPageNoAccess = 0x01, kPageReadOnly = 0x02, kPageReadWrite = 0x04,
                        kPageExecute = 0x10, kPageExecuteRead = 0x20, kPageExecuteReadWrite = 0x40;
constexpr std::uint32_t kMemCommit = 0x1000;
constexpr std::uint32_t kMemPrivate = 0x20000, kMemMapped = 0x40000, kMemImage = 0x1000000;

struct Uint128 {
    std::uint64_t low;
    std::uint64_t high;
};

// The AMD64 register record, 1232 bytes.
struct ContextAmd64 {
    std::uint64_t homes[6];
    std::uint32_t contextFlags;
    std::uint32_t mxcsr;
    std::uint16_t cs, ds, es, fs, gs, ss;
    std::uint32_t eflags;
    std::uint64_t dr0, dr1, dr2, dr3, dr6, dr7;
    std::uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
    std::uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    std::uint64_t rip;
    std::uint8_t fxsave[512];  // the FXSAVE image: x87, MXCSR, XMM0-15
    Uint128 vectorRegisters[26];
    std::uint64_t vectorControl;
    std::uint64_t debugControl;
    std::uint64_t lastBranchToRip;
    std::uint64_t lastBranchFromRip;
    std::uint64_t lastExceptionToRip;
    std::uint64_t lastExceptionFromRip;
};
static_assert(sizeof(ContextAmd64) == 1232);
static_assert(__builtin_offsetof(ContextAmd64, rax) == 0x78);
static_assert(__builtin_offsetof(ContextAmd64, rip) == 0xF8);
static_assert(__builtin_offsetof(ContextAmd64, fxsave) == 0x100);

// The ARM64 register record, 912 bytes.
struct ContextArm64 {
    std::uint32_t contextFlags;
    std::uint32_t cpsr;  // the kernel's pstate
    std::uint64_t x[31];  // x0-x28, fp (x29), lr (x30)
    std::uint64_t sp;
    std::uint64_t pc;
    Uint128 v[32];  // the FP/SIMD registers q0-q31
    std::uint32_t fpcr;
    std::uint32_t fpsr;
    std::uint32_t bcr[8];  // hardware break- and watchpoints: not known to a user process
    std::uint64_t bvr[8];
    std::uint32_t wcr[2];
    std::uint64_t wvr[2];
};
static_assert(sizeof(ContextArm64) == 912);
static_assert(__builtin_offsetof(ContextArm64, x) == 0x8);
static_assert(__builtin_offsetof(ContextArm64, sp) == 0x100);
static_assert(__builtin_offsetof(ContextArm64, pc) == 0x108);
static_assert(__builtin_offsetof(ContextArm64, v) == 0x110);
static_assert(__builtin_offsetof(ContextArm64, fpcr) == 0x310);

}  // namespace vq::detail::md
