#include "crash/cpu_context.h"

#if VQ_CRASH_SUPPORTED

namespace vq::detail {

#if defined(__x86_64__)

void contextFromUcontext(const ucontext_t& uc, CpuContext* out) {
    sys::zeroBytes(out, sizeof *out);
    const greg_t* r = uc.uc_mcontext.gregs;
    auto reg = [r](int index) { return static_cast<std::uint64_t>(r[index]); };

    out->contextFlags = md::kContextControl | md::kContextInteger | md::kContextSegments;
    out->rax = reg(REG_RAX);
    out->rcx = reg(REG_RCX);
    out->rdx = reg(REG_RDX);
    out->rbx = reg(REG_RBX);
    out->rsp = reg(REG_RSP);
    out->rbp = reg(REG_RBP);
    out->rsi = reg(REG_RSI);
    out->rdi = reg(REG_RDI);
    out->r8 = reg(REG_R8);
    out->r9 = reg(REG_R9);
    out->r10 = reg(REG_R10);
    out->r11 = reg(REG_R11);
    out->r12 = reg(REG_R12);
    out->r13 = reg(REG_R13);
    out->r14 = reg(REG_R14);
    out->r15 = reg(REG_R15);
    out->rip = reg(REG_RIP);
    out->eflags = static_cast<std::uint32_t>(reg(REG_EFL));
    // The kernel packs cs, gs and fs as 16-bit fields of one word.
    const std::uint64_t segments = reg(REG_CSGSFS);
    out->cs = static_cast<std::uint16_t>(segments & 0xFFFF);
    out->gs = static_cast<std::uint16_t>((segments >> 16) & 0xFFFF);
    out->fs = static_cast<std::uint16_t>((segments >> 32) & 0xFFFF);

    // The FXSAVE image is laid out the same in both records. The kernel (or getcontext) points
    // fpregs into the signal frame; it is null only for a thread that never used the FPU.
    if (uc.uc_mcontext.fpregs != nullptr) {
        static_assert(sizeof(*uc.uc_mcontext.fpregs) == sizeof(out->fxsave));
        sys::copyBytes(out->fxsave, uc.uc_mcontext.fpregs, sizeof(out->fxsave));
        out->mxcsr = uc.uc_mcontext.fpregs->mxcsr;
        out->contextFlags |= md::kContextFloatingPoint;
    }
}

std::uint64_t stackPointerOf(const CpuContext& context) { return context.rsp; }

#elif defined(__aarch64__)

namespace {

// The kernel stores the FP/SIMD registers, and any newer state, as tagged records in the
// reserved area of the signal frame: {magic, size} headers, a zero magic after the last one.
// glibc's getcontext writes the same FP/SIMD record.
constexpr std::uint32_t kFpsimdMagic = 0x46508001;
constexpr std::size_t kRecordHeaderBytes = 8;
constexpr std::size_t kFpsimdStatusOffset = 8;   // fpsr, then fpcr
constexpr std::size_t kFpsimdVectorOffset = 16;  // 32 registers of 16 bytes
constexpr std::size_t kFpsimdRecordBytes = kFpsimdVectorOffset + 32 * 16;

std::uint32_t word32(const unsigned char* p) {
    std::uint32_t v;
    sys::copyBytes(&v, p, sizeof v);
    return v;
}

// The FP/SIMD record in the reserved area, or null if the walk does not find one whole.
const unsigned char* findFpsimdRecord(const unsigned char* area, std::size_t areaBytes) {
    std::size_t at = 0;
    while (at + kRecordHeaderBytes <= areaBytes) {
        const std::uint32_t magic = word32(area + at);
        const std::uint32_t size = word32(area + at + 4);
        if (magic == 0 || size < kRecordHeaderBytes || size > areaBytes - at) return nullptr;
        if (magic == kFpsimdMagic) return size >= kFpsimdRecordBytes ? area + at : nullptr;
        at += size;
    }
    return nullptr;
}

}  // namespace

void contextFromUcontext(const ucontext_t& uc, CpuContext* out) {
    sys::zeroBytes(out, sizeof *out);
    const mcontext_t& m = uc.uc_mcontext;
    out->contextFlags = md::kContextArm64Control | md::kContextArm64Integer;
    for (int i = 0; i < 31; ++i) out->x[i] = m.regs[i];
    out->sp = m.sp;
    out->pc = m.pc;
    out->cpsr = static_cast<std::uint32_t>(m.pstate);

    const unsigned char* fpsimd = findFpsimdRecord(m.__reserved, sizeof m.__reserved);
    if (fpsimd != nullptr) {
        out->fpsr = word32(fpsimd + kFpsimdStatusOffset);
        out->fpcr = word32(fpsimd + kFpsimdStatusOffset + 4);
        sys::copyBytes(out->v, fpsimd + kFpsimdVectorOffset, sizeof out->v);
        out->contextFlags |= md::kContextArm64FloatingPoint;
    }
}

std::uint64_t stackPointerOf(const CpuContext& context) { return context.sp; }

#endif

}  // namespace vq::detail

#endif  // VQ_CRASH_SUPPORTED
