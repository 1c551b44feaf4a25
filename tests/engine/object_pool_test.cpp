// The object pool every Ref is made in: fresh slots side by side, slots given back
// handed out again (the last first), large objects on the heap, and, under AddressSanitizer, a
// use after the last release still reported.
#include "base/object_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "emulator.h"
#if defined(VQ_ASAN)
#include <sanitizer/lsan_interface.h>
#endif
#include "vq/base.h"

namespace {

using vq::detail::ObjectPool;

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(ObjectPoolTest, FreshSlotsOfAClassLieSideBySide) {
    ObjectPool pool;
    // 300 bytes take a slot of 304; 40 bytes one of 48, in slabs of their own.
    std::vector<void*> big, small;
    for (int i = 0; i < 500; ++i) {  // more than one slab of each
        big.push_back(pool.allocate(300));
        small.push_back(pool.allocate(40));
    }
    int adjacent = 0;
    for (std::size_t i = 0; i < big.size(); ++i) {
        EXPECT_EQ(address(big[i]) % 16, 0u);
        EXPECT_EQ(address(small[i]) % 16, 0u);
        if (i > 0 && address(big[i]) == address(big[i - 1]) + 304) ++adjacent;
    }
    // Only a new slab breaks the run: 215 slots of 304 bytes fit one.
    EXPECT_GE(adjacent, 497);
    EXPECT_EQ(pool.liveSlots(), 1000u);
    for (void* p : big) pool.deallocate(p, 300);
    for (void* p : small) pool.deallocate(p, 40);
    EXPECT_EQ(pool.liveSlots(), 0u);
}

TEST(ObjectPoolTest, SlotsGivenBackAreHandedOutAgainTheLastFirstWithinTheirClass) {
    ObjectPool pool;
    void* a = pool.allocate(100);
    void* b = pool.allocate(112);  // the same class as 100 bytes
    void* other = pool.allocate(200);
    pool.deallocate(a, 100);
    pool.deallocate(b, 112);
    EXPECT_EQ(pool.allocate(97), b);
    EXPECT_EQ(pool.allocate(112), a);
    void* fresh = pool.allocate(100);
    EXPECT_NE(fresh, a);
    EXPECT_NE(fresh, b);
    EXPECT_EQ(pool.liveSlots(), 4u);
    EXPECT_EQ(pool.slotsHandedOut(), 6u);
    pool.deallocate(other, 200);
    EXPECT_EQ(pool.allocate(200), other);
}

TEST(ObjectPoolTest, ObjectsLargerThanTheLargestClassComeFromTheHeap) {
    ObjectPool pool;
    void* p = pool.allocate(ObjectPool::kLargest + 1);
    EXPECT_EQ(address(p) % 64, 0u);
    EXPECT_EQ(pool.liveSlots(), 0u);
    static_cast<char*>(p)[ObjectPool::kLargest] = 1;  // all of it is usable
    pool.deallocate(p, ObjectPool::kLargest + 1);
}

// Refs of different sizes, made and destroyed in any order: each destructor runs once, in the
// order the counts reach zero, and a slot given back is reused by its own class only.
struct Small : vq::Ref {
    static std::vector<std::string>* log;
    std::string name;
    bool init(std::string n) { name = std::move(n); return true; }
    ~Small() override { log->push_back(name); }
};
struct Large : Small {
    char payload[400] = {};
};
std::vector<std::string>* Small::log = nullptr;

TEST(ObjectPoolTest, RefsOfEverySizeAreDestroyedInOrderAndTheirSlotsReused) {
    std::vector<std::string> log;
    Small::log = &log;
    auto* a = new Small;
    a->init("a");
    auto* big = new Large;
    big->init("big");
    auto* b = new Small;
    b->init("b");
    b->release();
    a->release();
    big->release();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "big"}));
    auto* again = new Small;  // the slot given back last in its class
    if (vq::detail::kRefsPooled) {
        EXPECT_EQ(static_cast<void*>(again), static_cast<void*>(a));
    }
    again->init("again");
    again->release();
    EXPECT_EQ(log.back(), "again");
    Small::log = nullptr;
}

#if defined(VQ_ASAN)
TEST(ObjectPoolTest, AUseAfterTheLastReleaseIsReported) {
    GTEST_FLAG_SET(death_test_style, testsupport::freshProcessDeathTestStyle());
    EXPECT_DEATH(
        {
            ObjectPool pool;
            auto* p = static_cast<volatile int*>(pool.allocate(100));
            pool.deallocate(const_cast<int*>(p), 100);
            p[3] = 1;
        },
        "use-after-poison");
}

// Refs nothing points to any more are leaks LeakSanitizer reports. Their addresses are kept
// masked (invisible to its scan) to release them after the check.
__attribute__((noinline)) std::vector<std::uintptr_t> leakRefs(int n) {
    std::vector<std::uintptr_t> masked;
    for (int i = 0; i < n; ++i) {
        auto* s = new Small;
        s->init("leaked");
        masked.push_back(address(s) ^ ~std::uintptr_t{0});
    }
    return masked;
}

TEST(ObjectPoolTest, ALeakedRefIsSeenByLeakSanitizer) {
    std::vector<std::string> log;
    Small::log = &log;
    const std::vector<std::uintptr_t> masked = leakRefs(64);
    EXPECT_NE(__lsan_do_recoverable_leak_check(), 0);
    for (std::uintptr_t m : masked) reinterpret_cast<Small*>(m ^ ~std::uintptr_t{0})->release();
    EXPECT_EQ(log.size(), 64u);
    Small::log = nullptr;
}
#endif

}  // namespace
