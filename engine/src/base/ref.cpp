// Ref: the reference count shared by every engine object.
#include "vq/base.h"

#include <cstdlib>

#include "vq/log.h"

namespace vq {

namespace {
// A count at zero or below means the object is being destroyed or is gone: a programmer mistake
// that must stop the program in every build, not only where assert() is compiled in.
[[noreturn]] void overRelease(const Ref* object, const char* what, int count) {
    log("base: %s on %p with count %d (released more often than retained)", what,
        static_cast<const void*>(object), count);
    std::abort();
}
}  // namespace

Ref::~Ref() = default;

void Ref::retain() {
    if (refs_ <= 0) overRelease(this, "retain", refs_);
    ++refs_;
}

void Ref::release() {
    if (refs_ <= 0) overRelease(this, "release", refs_);
    if (--refs_ == 0) delete this;
}

Ref* Ref::autorelease() {
    if (refs_ <= 0) overRelease(this, "autorelease", refs_);
    autorelease_pool::add(this);
    return this;
}

}  // namespace vq
