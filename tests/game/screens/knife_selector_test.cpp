#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "services/HostBridge.h"
#include "vq/particles.h"
#include "vq/render.h"
#include "vq/sprite.h"

namespace {

using screentest::MenuFixture;

constexpr int kSlideFrames = 12;  // 0.2 s
constexpr int kChoiceFrames = 60;  // 1.0 s from the choice to ON_KNIFE_SELECTED

// The index is the knife's kind, the same number that is stored and that currentKnifeIndex
// returns.
const char* const kKnifePictures[] = {"normalKnife.png", "kitchKnife.png", "millitaryKnife.png",
                                      "professionalKnife.png", "curveKnife.png"};

class KnifeSelectorTest : public MenuFixture {
protected:
    // A menu with the selector open on top (stored knife `stored`).
    KnifeSelector* open(int stored = 0) {
        data().saveSelectedKnife(static_cast<core::KnifeType>(stored));
        menu = runMenu();
        selector = openSelector(menu);
        return selector;
    }

    vq::Node* knife(int kind) const { return selector->knives().at(kind); }
    vq::Vec2 posOf(const std::string& name) const {
        vq::Node* node = selector->childByName(name);
        // A missing node gives (-1, -1) and not a crash, so the comparison in the test reports the
        // failure.
        return node ? node->position() : vq::Vec2{-1, -1};
    }
    bool captionShown(const std::string& name) const {
        vq::Node* select = selector->childByName("btnSelect");
        vq::Node* label = select ? select->childByName(name) : nullptr;
        return label && label->isVisible();
    }
    // By default it waits for the whole slide, so that the checks after it see knives at rest.
    // Tests that look into a slide use tap and step instead.
    void press(const std::string& button, int frames = kSlideFrames) {
        tap(selector, button);
        step(frames);
    }
    int stored() { return static_cast<int>(data().getSelectedKnife()); }

    // Knife `kind` on show: visible, centred, full size; the caption matches it.
    void expectShown(int kind) {
        SCOPED_TRACE("knife " + std::to_string(kind));
        EXPECT_EQ(selector->currentKnifeIndex(), kind);
        EXPECT_TRUE(knife(kind)->isVisible());
        EXPECT_EQ(knife(kind)->position(), posOf("nodeKnifePos"));
        EXPECT_FLOAT_EQ(knife(kind)->scale(), 1.0f);
        // Exactly one caption shows: confirmText for the free knife 0, watchAdTxt for knives 1 to
        // 4.
        EXPECT_EQ(captionShown("confirmText"), kind == 0);
        EXPECT_EQ(captionShown("watchAdTxt"), kind != 0);
    }

    MainMenu* menu = nullptr;
    KnifeSelector* selector = nullptr;
};

TEST_F(KnifeSelectorTest, OpensOnTheNormalKnifeWhateverIsStored) {
    // 0 is the knife shown anyway; 3 and 4 would reveal a selector that opened on the stored one.
    for (int storedKnife : {0, 3, 4}) {
        SCOPED_TRACE("stored " + std::to_string(storedKnife));
        ASSERT_NE(open(storedKnife), nullptr);
        ASSERT_EQ(selector->knives().size(), 5u);
        expectShown(0);
        for (int kind = 1; kind < 5; ++kind) EXPECT_FALSE(knife(kind)->isVisible()) << kind;
        for (int kind = 0; kind < 5; ++kind) {
            auto* sprite = dynamic_cast<vq::Sprite*>(knife(kind));
            ASSERT_NE(sprite, nullptr);
            EXPECT_EQ(sprite->picture(), kKnifePictures[kind]);
            EXPECT_EQ(sprite->parent(), selector);
        }
        EXPECT_EQ(stored(), storedKnife);  // opening stores nothing
    }
    EXPECT_EQ(countLog("texture:"), 0);
}

TEST_F(KnifeSelectorTest, KnivesAreDrawnAboveThePanel) {
    ASSERT_NE(open(), nullptr);
    const auto& children = selector->children();
    const auto indexOf = [&](vq::Node* n) {
        return std::find(children.begin(), children.end(), n) - children.begin();
    };
    for (const char* layoutNode : {"bgDim", "panel", "knifeGlow"}) {
        vq::Node* node = selector->childByName(layoutNode);
        ASSERT_NE(node, nullptr) << layoutNode;
        for (int kind = 0; kind < 5; ++kind) {
            // With equal z-order the later child is drawn on top, so the place in the child list
            // is checked as well as the z-order.
            EXPECT_GE(knife(kind)->zOrder(), node->zOrder());
            EXPECT_GT(indexOf(knife(kind)), indexOf(node)) << layoutNode << " over knife " << kind;
        }
    }
}

// A knife sliding in or out passes over the browse buttons: they stay drawn on top of it.
TEST_F(KnifeSelectorTest, BrowseButtonsAreDrawnAboveTheSlidingKnives) {
    ASSERT_NE(open(), nullptr);
    tap(selector, "btnNext");
    step(kSlideFrames / 2);
    std::vector<vq::Node*> order;
    vq::visitInDrawingOrder(selector, [&](vq::Node* n, const vq::Affine&, float) { order.push_back(n); },
                            vq::Hidden::Visit);
    const auto drawnAt = [&](vq::Node* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    for (const char* button : {"btnPrev", "btnNext"}) {
        vq::Node* node = selector->childByName(button);
        ASSERT_NE(node, nullptr) << button;
        for (int kind = 0; kind < 5; ++kind)
            EXPECT_GT(drawnAt(node), drawnAt(knife(kind))) << "knife " << kind << " over " << button;
    }
}

TEST_F(KnifeSelectorTest, FiveNextsComeBackToTheNormalKnifeSlidingTowardsTheNextButton) {
    ASSERT_NE(open(), nullptr);
    // The step after 4 wraps round to 0, so five presses visit every knife and end at the start.
    for (int expected : {1, 2, 3, 4, 0}) {
        const int before = selector->currentKnifeIndex();
        press("btnNext");
        expectShown(expected);
        // The knife that left sits shrunk on the next button, not hidden.
        EXPECT_EQ(knife(before)->position(), posOf("btnNext"));
        EXPECT_FLOAT_EQ(knife(before)->scale(), 0.0f);
        EXPECT_TRUE(knife(before)->isVisible());
    }
    EXPECT_EQ(clicks(), 5);
    EXPECT_EQ(stored(), 0);
}

TEST_F(KnifeSelectorTest, OnePreviousFromTheNormalKnifeShowsKindFour) {
    ASSERT_NE(open(), nullptr);
    const vq::Vec2 centre = posOf("nodeKnifePos"), next = posOf("btnNext"), prev = posOf("btnPrev");
    tap(selector, "btnPrev");
    // It comes in from the next button's side, growing.
    EXPECT_EQ(knife(4)->position(), next);
    EXPECT_TRUE(knife(4)->isVisible());
    // Six of the twelve frames: position and scale must lie strictly between their end values,
    // which rules out a jump.
    step(kSlideFrames / 2);
    EXPECT_GT(knife(4)->position().x, centre.x);
    EXPECT_LT(knife(4)->position().x, next.x);
    EXPECT_GT(knife(4)->scale(), 0.0f);
    EXPECT_LT(knife(4)->scale(), 1.0f);
    EXPECT_LT(knife(0)->position().x, centre.x);  // the normal knife leaves towards prev
    step(kSlideFrames / 2);
    expectShown(4);
    EXPECT_EQ(knife(0)->position(), prev);
    EXPECT_FLOAT_EQ(knife(0)->scale(), 0.0f);

    press("btnPrev");
    expectShown(3);
    press("btnNext");
    // The knives go 4, 3, then 4 and 0 again, so the wrap is crossed in both directions.
    press("btnNext");
    expectShown(0);
}

TEST_F(KnifeSelectorTest, PressesDuringASlideStartTheirOwnAtOnce) {
    ASSERT_NE(open(), nullptr);
    tap(selector, "btnNext");
    // Three frames into a slide of twelve. The second press is neither dropped nor queued: the
    // index is 2 at once, and one full slide from here brings knife 2 to rest.
    step(3);
    tap(selector, "btnNext");
    EXPECT_EQ(selector->currentKnifeIndex(), 2);
    step(kSlideFrames);
    expectShown(2);
    EXPECT_EQ(clicks(), 2);
}

TEST_F(KnifeSelectorTest, NormalKnifeIsChosenAtOnceAndTheGameStartsOneSecondLater) {
    ASSERT_NE(open(3), nullptr);
    // Set after open, because open presses btnPlayTap, which sets the type to 0.
    Marvok::Config::gameType = 1;
    tap(selector, "btnSelect");
    EXPECT_EQ(clicks(), 1);
    // Knife 3 was stored before, so 0 shows that the tap has written the choice without waiting
    // for the fade.
    EXPECT_EQ(stored(), 0);
    EXPECT_FALSE(selector->inputEnabled());
    EXPECT_TRUE(hostCalls.empty());  // no video for the free knife

    // The burst on the select button.
    int bursts = 0;
    for (vq::Node* child : selector->children()) {
        if (dynamic_cast<vq::ParticleSystem*>(child)) {
            ++bursts;
            EXPECT_EQ(child->position(), posOf("btnSelect"));
        }
    }
    EXPECT_EQ(bursts, 1);

    scenes.clear();
    // 59 frames without a fade and then one more pin the delay to exactly 60 frames.
    step(kChoiceFrames - 1);
    EXPECT_TRUE(fades.empty());
    step();
    EXPECT_EQ(fades, (std::vector<float>{0.8f}));
    // Fade of 0.8 s, then the gameplay scene runs with the stored knife and the mode chosen.
    step(48);
    EXPECT_EQ(scenes, (std::vector<std::string>{"GamePlayScene"}));
    EXPECT_EQ(Marvok::Config::gameType, 1);
    EXPECT_EQ(stored(), 0);
}

TEST_F(KnifeSelectorTest, PaidKnifeAsksForAVideoEveryTimeAndStaysBrowsing) {
    ASSERT_NE(open(0), nullptr);
    press("btnNext");
    for (int ask = 1; ask <= 3; ++ask) {
        tap(selector, "btnSelect");
        // Unanswered requests do not block new ones; the count grows by one with each press.
        EXPECT_EQ(countHostCalls("showRewardedVideo"), ask);
        EXPECT_EQ(stored(), 0);
        EXPECT_TRUE(selector->inputEnabled());
    }
    // Still fully usable while the host shows the video.
    press("btnNext");
    expectShown(2);
    tap(selector, "btnSelect");
    EXPECT_EQ(countHostCalls("showRewardedVideo"), 4);
    // Twice the delay after a choice, so asking alone clearly starts no game.
    step(2 * kChoiceFrames);
    EXPECT_TRUE(fades.empty());

    // Rewarded: stored. A later selector asks again for the same knife.
    OnRewaredAdFinished(true);
    EXPECT_EQ(stored(), 2);
    ASSERT_NE(open(2), nullptr);
    press("btnNext");
    press("btnNext");
    tap(selector, "btnSelect");
    // The fifth request in total: the reward earned earlier has stored knife 2 but does not make
    // it free.
    EXPECT_EQ(countHostCalls("showRewardedVideo"), 5);
    EXPECT_TRUE(selector->inputEnabled());
}

TEST_F(KnifeSelectorTest, VideoAnswerNullChangesNothingTrueStoresTheKnifeShownThen) {
    struct Case {
        bool watched;
        int storedAfter;
    };
    // The stored knife is 2 at the start of both cases. A refused video leaves it there; a watched
    // one stores 3, the knife on show when the answer comes, and not 1, for which the video was
    // asked.
    for (const Case& c : {Case{false, 2}, Case{true, 3}}) {
        SCOPED_TRACE(c.watched ? "watched" : "not watched");
        ASSERT_NE(open(2), nullptr);
        press("btnNext");
        tap(selector, "btnSelect");  // video asked for knife 1...
        press("btnNext");
        press("btnNext");              // ...the player browsed on to knife 3 meanwhile
        fades.clear();
        plays.clear();

        OnRewaredAdFinished(c.watched);  // null or the pointer value 1
        EXPECT_EQ(stored(), c.storedAfter);
        // Only a reward locks the input; after a refusal the player can go on browsing.
        EXPECT_EQ(selector->inputEnabled(), !c.watched);
        expectShown(3);
        step(kChoiceFrames);
        EXPECT_EQ(fades.size(), c.watched ? 1u : 0u);
        EXPECT_TRUE(plays.empty());
    }
}

// An answer to a video someone else asked for (the game over's, still on its way when the
// player went back to the menu), or one that arrives before this selector asked, chooses nothing.
TEST_F(KnifeSelectorTest, OnlyAnAnswerToItsOwnRequestChoosesAKnife) {
    ASSERT_NE(open(0), nullptr);
    press("btnNext");
    OnRewaredAdFinished(true);  // nobody here asked
    step(kChoiceFrames);
    EXPECT_EQ(stored(), 0);
    EXPECT_TRUE(selector->inputEnabled());
    EXPECT_TRUE(fades.empty());

    // Its own request, answered "not watched", then a stray "watched": still nothing.
    tap(selector, "btnSelect");
    OnRewaredAdFinished(false);
    OnRewaredAdFinished(true);
    EXPECT_EQ(stored(), 0);
    EXPECT_TRUE(selector->inputEnabled());

    tap(selector, "btnSelect");
    OnRewaredAdFinished(true);
    EXPECT_EQ(stored(), 1);
    EXPECT_FALSE(selector->inputEnabled());
}

TEST_F(KnifeSelectorTest, AfterTheChoiceEveryButtonAndASecondRewardAreIgnored) {
    ASSERT_NE(open(), nullptr);
    press("btnNext");
    tap(selector, "btnSelect");
    OnRewaredAdFinished(true);
    ASSERT_FALSE(selector->inputEnabled());
    plays.clear();
    hostCalls.clear();

    for (const char* button : {"btnNext", "btnPrev", "btnSelect", "btnClose"}) {
        tap(selector, button);
    }
    EXPECT_EQ(clicks(), 0);
    EXPECT_TRUE(hostCalls.empty());
    EXPECT_EQ(selector->currentKnifeIndex(), 1);
    EXPECT_NE(menu->knifeSelector(), nullptr);  // close did not run

    // A reward reported twice must not start the game twice (a second fade queued behind the
    // first would replace the game that just began).
    step(20);
    OnRewaredAdFinished(true);
    step(4 * kChoiceFrames);
    EXPECT_EQ(fades, (std::vector<float>{0.8f}));
    EXPECT_EQ(scenes, (std::vector<std::string>{"GamePlayScene"}));
    EXPECT_EQ(stored(), 1);
}

TEST_F(KnifeSelectorTest, WithoutAHostTheVideoRequestIsANoOpAndBrowsingGoesOn) {
    // A host that knows no classes, so the request finds no activity to call.
    host = std::make_unique<screentest::FakeHostJvm>(std::set<std::string>{});
    ASSERT_NE(open(0), nullptr);
    press("btnPrev");
    // Taken just before the press, so the one extra lookup counted below comes from the request.
    const int before = host->classLookups(VQ_HOST_CLASS_ACTIVITY);
    tap(selector, "btnSelect");
    EXPECT_EQ(host->classLookups(VQ_HOST_CLASS_ACTIVITY), before + 1);  // asked, nobody there
    EXPECT_TRUE(hostCalls.empty());
    EXPECT_TRUE(selector->inputEnabled());
    EXPECT_EQ(stored(), 0);
    press("btnPrev");
    expectShown(3);
    EXPECT_EQ(clicks(), 3);
}

TEST_F(KnifeSelectorTest, CloseTellsTheMenuAndStoresNothing) {
    ASSERT_NE(open(4), nullptr);
    press("btnNext");
    press("btnNext");
    tap(selector, "btnClose");
    EXPECT_EQ(clicks(), 3);
    EXPECT_EQ(menu->knifeSelector(), nullptr);
    EXPECT_EQ(stored(), 4);
    // Longer than a choice would need to start its fade, so closing is shown not to count as one.
    step(kChoiceFrames);
    EXPECT_TRUE(fades.empty());
    EXPECT_TRUE(hostCalls.empty());
}

}  // namespace
