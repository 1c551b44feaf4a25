// Counts heap allocations by replacing the global allocation functions. A program that wants the
// count includes this header in exactly one source file (the replacements are program-wide).
// AddressSanitizer keeps operator new for itself, so under it nothing is replaced and
// kAllocationsCounted is false.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace alloc_counter {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAllocationsCounted = false;
#else
constexpr bool kAllocationsCounted = true;
#endif

inline std::atomic<long>& allocations() {
    static std::atomic<long> count{0};
    return count;
}

}  // namespace alloc_counter

#if !defined(__SANITIZE_ADDRESS__)
// free() on what operator new got from malloc(): GCC cannot see that the pair is ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    alloc_counter::allocations().fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    alloc_counter::allocations().fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif
