#include "base/object_pool.h"

#include <new>

#if defined(VQ_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace vq::detail {

namespace {

// Under AddressSanitizer a slot is out of bounds while it is not handed out, so that a use after
// the last release is still reported (until the slot is handed out again).
void poison(void* p, std::size_t n) {
#if defined(VQ_ASAN)
    ASAN_POISON_MEMORY_REGION(p, n);
#else
    (void)p, (void)n;
#endif
}

void unpoison(void* p, std::size_t n) {
#if defined(VQ_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
    (void)p, (void)n;
#endif
}

}  // namespace

void* ObjectPool::allocate(std::size_t size) {
    if (size == 0) size = 1;
    if (size > kLargest) return ::operator new(size, std::align_val_t(kLine));
    const std::size_t slot = slotOf(size);
    std::lock_guard<std::mutex> lock(mutex_);
    SizeClass& c = classes_[classOf(size)];
    void* p;
    if (c.free) {
        unpoison(c.free, slot);
        p = c.free;
        c.free = c.free->next;
    } else {
        if (c.next == c.end) {
            c.slabs.reserve(c.slabs.size() + 1);  // before the slab, so that a throw leaks nothing
            char* slab = static_cast<char*>(::operator new(kSlabBytes, std::align_val_t(kLine)));
            c.slabs.push_back(slab);
            c.next = slab;
            c.end = slab + kSlabBytes / slot * slot;
            poison(slab, kSlabBytes);
        }
        p = c.next;
        c.next += slot;
        unpoison(p, slot);
    }
    ++live_;
    ++handedOut_;
    return p;
}

void ObjectPool::deallocate(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size == 0) size = 1;
    if (size > kLargest) return ::operator delete(p, std::align_val_t(kLine));
    const std::size_t slot = slotOf(size);
    std::lock_guard<std::mutex> lock(mutex_);
    SizeClass& c = classes_[classOf(size)];
    Free* f = static_cast<Free*>(p);
    f->next = c.free;
    c.free = f;
    poison(p, slot);
    --live_;
}

std::size_t ObjectPool::liveSlots() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return live_;
}

std::size_t ObjectPool::slotsHandedOut() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handedOut_;
}

ObjectPool::~ObjectPool() {
    for (SizeClass& c : classes_)
        for (char* slab : c.slabs) {
            unpoison(slab, kSlabBytes);
            ::operator delete(slab, std::align_val_t(kLine));
        }
}

ObjectPool& objectPool() {
    static ObjectPool* pool = new ObjectPool;  // never destroyed: a Ref may die after the statics
    return *pool;
}

}  // namespace vq::detail
