// Pooled storage for the engine's shared objects (nodes, actions, ...): each size class (a
// multiple of 16 bytes) has slabs of its own, handed out slot after slot and refilled from the
// slots given back (the last one freed first). Objects made one after another (a scene's sprites,
// their actions) lie side by side in a few dense arrays, so that a frame walking them streams
// through memory instead of hopping over a heap where everything else lives too. (Slots rounded
// to whole cache lines measured slower: the actions a frame steps lie further apart.)
//
// Slabs are kept for reuse, as malloc keeps its arenas. Objects larger than the largest class go
// to the ordinary heap. Thread-safe; not used by a steady frame (it allocates nothing).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VQ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VQ_ASAN 1
#endif
#endif

#include <cstddef>
#include <mutex>
#include <vector>

namespace vq::detail {

class ObjectPool {
public:
    static constexpr std::size_t kLine = 64;
    static constexpr std::size_t kGrain = 16;
    static constexpr std::size_t kLargest = 512;
    static constexpr std::size_t kClasses = kLargest / kGrain;
    static constexpr std::size_t kSlabBytes = 64 * 1024;

    // `size` bytes aligned to 16 (to a cache line above kLargest); throws std::bad_alloc when the
    // heap is exhausted.
    void* allocate(std::size_t size);
    // Gives back what allocate(size) returned, with the same size.
    void deallocate(void* p, std::size_t size) noexcept;

    // Slots handed out and not given back, over all classes (tests).
    std::size_t liveSlots() const;
    // Slots handed out since the start, given back or not: with the heap's own count, what tests
    // counting allocations count.
    std::size_t slotsHandedOut() const;

    ~ObjectPool();

private:
    struct Free {
        Free* next;
    };
    struct SizeClass {
        Free* free = nullptr;       // slots given back, the last first
        char* next = nullptr;       // the fresh part of the newest slab
        char* end = nullptr;
        std::vector<char*> slabs;
    };
    static std::size_t classOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }
    static std::size_t slotOf(std::size_t size) { return (classOf(size) + 1) * kGrain; }

    mutable std::mutex mutex_;
    SizeClass classes_[kClasses];
    std::size_t live_ = 0;
    std::size_t handedOut_ = 0;
};

// Whether Refs are made in the pool. Not under AddressSanitizer: a slab keeps every slot
// reachable, so LeakSanitizer would never see a leaked node or action; there Refs come from the
// heap, and the pool's own tests still run.
#if defined(VQ_ASAN)
inline constexpr bool kRefsPooled = false;
#else
inline constexpr bool kRefsPooled = true;
#endif

// The pool every Ref is made in; lives to the end of the process (objects may outlive statics).
ObjectPool& objectPool();

}  // namespace vq::detail
