// Reference counting and the autorelease pool.
//
// Every engine object that can be shared (nodes, actions, listeners, textures) is a Ref. A Ref
// starts with a count of 1, owned by whoever created it. Factories (`X::create()`) call
// autorelease() before returning, so an object that nobody retains is released when the pool is
// drained at the end of the frame. A parent retains its children, the action manager retains
// running actions, the dispatcher retains listeners.
#pragma once

#include <cstdint>
#include <cstddef>
#include <new>
#include <utility>

namespace vq {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    // Inline: the frame step retains and releases around every action and call-back.
    void retain() {
        if (refs_ <= 0) overRelease("retain");
        ++refs_;
    }
    // Deletes the object when the count reaches zero.
    void release() {
        if (refs_ <= 0) overRelease("release");
        if (--refs_ == 0) delete this;
    }
    // Hands one reference to the current autorelease pool; returns this.
    Ref* autorelease();
    int referenceCount() const { return refs_; }

    // Made in the engine's object pool: objects of a size made one after another lie side by
    // side (src/base/object_pool.h). The size a deleting destructor hands back is its class's
    // own, so the slot goes back where it came from.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, std::size_t size) noexcept;

protected:
    Ref() = default;
    virtual ~Ref();

private:
    // Stops the program: a count at zero or below is a use after the last release.
    [[noreturn]] void overRelease(const char* what) const;
    int refs_ = 1;
};

// The pool of objects to release at the end of the frame. Main thread only.
namespace autorelease_pool {
void add(Ref* object);
// Releases every pooled object once; objects pooled while draining go to the next drain.
void drain();
std::size_t size();
}  // namespace autorelease_pool

// A counted reference that retains what it holds. Use it where a non-child must outlive a call.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) { if (p_) p_->retain(); }  // NOLINT: implicit by design
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~RefPtr() { if (p_) p_->release(); }
    RefPtr& operator=(RefPtr o) noexcept { std::swap(p_, o.p_); return *this; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { RefPtr().swap(*this); }
    void swap(RefPtr& o) noexcept { std::swap(p_, o.p_); }

private:
    T* p_ = nullptr;
};

// Allocates T, runs init(args...) and autoreleases it; returns null (and frees it) if init fails.
// Used by every create() factory.
template <class T, class... Args>
T* makeAutoreleased(Args&&... args) {
    T* object = new (std::nothrow) T();
    if (object && object->init(std::forward<Args>(args)...)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

}  // namespace vq
