// Ref: the reference count shared by every engine object.
#include "vq/base.h"

#include <cstdlib>
#include <new>

#include "base/object_pool.h"
#include "vq/log.h"

namespace vq {

// A count at zero or below means the object is being destroyed or is gone: a programmer mistake
// that must stop the program in every build, not only where assert() is compiled in.
void Ref::overRelease(const char* what) const {
    log("base: %s on %p with count %d (released more often than retained)", what,
        static_cast<const void*>(this), refs_);
    std::abort();
}

Ref::~Ref() = default;

void* Ref::operator new(std::size_t size) {
    if constexpr (!detail::kRefsPooled) return ::operator new(size);
    return detail::objectPool().allocate(size);
}

void* Ref::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Ref::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Ref::operator delete(void* p, std::size_t size) noexcept {
    if constexpr (!detail::kRefsPooled) {
        ::operator delete(p);  // unsized: clang leaves sized deallocation off by default
        return;
    }
    detail::objectPool().deallocate(p, size);
}

Ref* Ref::autorelease() {
    if (refs_ <= 0) overRelease("autorelease");
    autorelease_pool::add(this);
    return this;
}

}  // namespace vq
