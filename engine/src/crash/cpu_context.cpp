#include "crash/cpu_context.h"

#include "crash/sys.h"

#if VQ_CRASH_SUPPORTED

namespace vq::detail {

void contextFromUcontext(const ucontext_t& uc, md::ContextAmd64* out) {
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

}  // namespace vq::detail

#endif  // VQ_CRASH_SUPPORTED
