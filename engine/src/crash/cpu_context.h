// The crashing thread's registers, from the kernel's signal frame (ucontext) into the minidump's
// AMD64 register record. Plain field copies: async-signal-safe.
#pragma once

#include <ucontext.h>

#include "crash/minidump_format.h"

namespace vq::detail {

void contextFromUcontext(const ucontext_t& uc, md::ContextAmd64* out);

}  // namespace vq::detail
