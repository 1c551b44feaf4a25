#include "vq/base.h"

#include <gtest/gtest.h>

#include <vector>

#include "emulator.h"

namespace {

// Counts destructions so tests can see exactly when an object goes.
struct Probe : vq::Ref {
    static int destroyed;
    Probe() = default;
    bool init(bool ok = true) { return ok; }
    static Probe* create(bool ok = true) { return vq::makeAutoreleased<Probe>(ok); }
    ~Probe() override { ++destroyed; }
};
int Probe::destroyed = 0;

class BaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        vq::autorelease_pool::drain();
        Probe::destroyed = 0;
    }
    void TearDown() override { vq::autorelease_pool::drain(); }
};

TEST_F(BaseTest, DrainReleasesUnretainedAndKeepsRetained) {
    Probe* dropped = Probe::create();
    Probe* kept = Probe::create();
    kept->retain();
    ASSERT_EQ(vq::autorelease_pool::size(), 2u);

    vq::autorelease_pool::drain();
    EXPECT_EQ(Probe::destroyed, 1);  // `dropped` went
    EXPECT_EQ(vq::autorelease_pool::size(), 0u);
    EXPECT_EQ(kept->referenceCount(), 1);
    (void)dropped;

    vq::autorelease_pool::drain();  // a second drain does not release `kept` again
    EXPECT_EQ(Probe::destroyed, 1);
    kept->release();
    EXPECT_EQ(Probe::destroyed, 2);
}

TEST_F(BaseTest, EachAutoreleaseIsOneRelease) {
    Probe* p = Probe::create();
    p->retain();
    p->retain();
    p->autorelease();  // count 3, pooled twice
    EXPECT_EQ(p->referenceCount(), 3);
    vq::autorelease_pool::drain();
    EXPECT_EQ(p->referenceCount(), 1);
    EXPECT_EQ(Probe::destroyed, 0);
    p->release();
    EXPECT_EQ(Probe::destroyed, 1);
}

// An object that, while being destroyed, creates and autoreleases another: the new one must wait
// for the next drain instead of being released by the loop that is running.
struct Spawner : vq::Ref {
    static Probe* spawned;
    bool init() { return true; }
    ~Spawner() override { spawned = Probe::create(); }
};
Probe* Spawner::spawned = nullptr;

TEST_F(BaseTest, ObjectsPooledWhileDrainingWaitForTheNextDrain) {
    vq::makeAutoreleased<Spawner>();
    vq::autorelease_pool::drain();
    ASSERT_NE(Spawner::spawned, nullptr);
    EXPECT_EQ(Probe::destroyed, 0);
    EXPECT_EQ(vq::autorelease_pool::size(), 1u);
    vq::autorelease_pool::drain();
    EXPECT_EQ(Probe::destroyed, 1);
}

TEST_F(BaseTest, FailedInitFreesTheObjectAndReturnsNull) {
    EXPECT_EQ(Probe::create(false), nullptr);
    EXPECT_EQ(Probe::destroyed, 1);
    EXPECT_EQ(vq::autorelease_pool::size(), 0u);
}

TEST_F(BaseTest, RefPtrHoldsOneReference) {
    Probe* p = Probe::create();
    {
        vq::RefPtr<Probe> a(p);
        vq::RefPtr<Probe> b = a;
        EXPECT_EQ(p->referenceCount(), 3);
        vq::RefPtr<Probe> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(p->referenceCount(), 3);
        a.reset();
        EXPECT_EQ(p->referenceCount(), 2);
        vq::autorelease_pool::drain();
        EXPECT_EQ(Probe::destroyed, 0);  // `c` still holds it past the drain
    }
    EXPECT_EQ(Probe::destroyed, 1);
}

// Releasing an object from its own destructor is an over-release: the count is already zero.
struct SelfReleaser : vq::Ref {
    bool init() { return true; }
    ~SelfReleaser() override { release(); }
};

TEST_F(BaseTest, OverReleaseAbortsInEveryBuild) {
    GTEST_FLAG_SET(death_test_style, testsupport::freshProcessDeathTestStyle());
    EXPECT_DEATH(
        {
            // The pool's reference, taken by hand: the count reaches 0 and the destructor releases.
            vq::makeAutoreleased<SelfReleaser>()->release();
        },
        "base: release on .* with count 0");
}

}  // namespace
