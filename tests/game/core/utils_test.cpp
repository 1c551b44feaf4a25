/*
 * Checks the conversion of integers to text and the two ways of changing scenes. The fixture
 * starts with a running scene and records each change the director reports, with its target and
 * length. The tests then compare the state right after the call with the state some frames later,
 * since a change never happens inside the call itself.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/Utils.h"
#include "game_fixture.h"
#include "vq/scene.h"

namespace {

// INT_MIN is here because its magnitude does not fit in an int, so a conversion that simply
// negated the value would overflow.
TEST(UtilsToStringTest, DecimalWithoutPaddingOrGrouping) {
    const struct {
        int value;
        const char* text;
    } cases[] = {
        {0, "0"},           {7, "7"},
        {-12, "-12"},       {1000, "1000"},
        {1234567, "1234567"}, {2147483647, "2147483647"},
        {INT_MIN, "-2147483648"},
    };
    for (const auto& c : cases) EXPECT_EQ(core::Utils::to_string(c.value), c.text);
}

class UtilsTransitionTest : public gametest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        vq::Director::instance().setTransitionHook(
            [this](vq::Scene* to, float seconds) { changes.push_back({to, seconds}); });
        first = vq::Scene::create();
        vq::Director::instance().runWithScene(first);
        platform->stepFrames(1);
        // Drops whatever the starting scene itself reported, so the tests count only their own
        // changes.
        changes.clear();
    }
    struct Change {
        vq::Scene* to;
        float seconds;
    };
    std::vector<Change> changes;
    vq::Scene* first = nullptr;
};

TEST_F(UtilsTransitionTest, FadeLastsEightTenthsAndShowsTheNewSceneOnlyAtItsEnd) {
    vq::Scene* next = vq::Scene::create();
    core::Utils::transitionFade(next);
    // The caller's handler goes on to its end: nothing has changed yet.
    EXPECT_EQ(vq::Director::instance().runningScene(), first);
    EXPECT_TRUE(changes.empty());

    platform->stepFrames(1);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].to, next);
    EXPECT_FLOAT_EQ(changes[0].seconds, 0.8f);
    EXPECT_TRUE(vq::Director::instance().isInTransition());

    // 0.8 s at 60 frames a second is 48 frames; well before that the fade still runs.
    platform->stepFrames(30);
    EXPECT_TRUE(vq::Director::instance().isInTransition());
    // 51 frames in all since the call, past the 48 the fade needs.
    platform->stepFrames(20);
    EXPECT_FALSE(vq::Director::instance().isInTransition());
    EXPECT_EQ(vq::Director::instance().runningScene(), next);
}

TEST_F(UtilsTransitionTest, PlainTransitionReplacesAtTheNextFrameWithoutEffect) {
    vq::Scene* next = vq::Scene::create();
    core::Utils::transition(next);
    EXPECT_EQ(vq::Director::instance().runningScene(), first);

    platform->stepFrames(1);
    EXPECT_EQ(vq::Director::instance().runningScene(), next);
    EXPECT_FALSE(vq::Director::instance().isInTransition());
    // A plain change reaches the same hook, with a length of zero.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].seconds, 0.0f);
}

TEST_F(UtilsTransitionTest, NullSceneIsLoggedAndTheRunningSceneStays) {
    core::Utils::transitionFade(nullptr);
    core::Utils::transition(nullptr);
    // A full second, longer than the 0.8 s fade, so a change that was merely late would show too.
    platform->stepFrames(60);
    EXPECT_EQ(vq::Director::instance().runningScene(), first);
    EXPECT_EQ(countLog("scene: "), 2);
}

}  // namespace
