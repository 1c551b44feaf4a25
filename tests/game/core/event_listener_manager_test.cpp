/*
 * Checks which handler of a subscribed node hears a named event, and when. addSubscriber puts the
 * node on the running scene and then calls initListeners, which pairs event names with handlers by
 * position. Events are posted by name through core::EventUtils, and the handlers record them in
 * the node, where the tests read them straight after the post.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EventListenerManager.h"
#include "core/EventUtils.h"
#include "game_fixture.h"
#include "vq/event.h"
#include "vq/node.h"
#include "vq/scene.h"

namespace {

// A subscriber with two names and two handlers, each writing down what reached it.
class TwoEventNode : public vq::Node, public Marvok::EventListenerManager {
public:
    static TwoEventNode* create() { return vq::makeAutoreleased<TwoEventNode>(); }

    // Order is the contract: the first name here belongs to the first handler added in
    // initEventHandlers, so swapping these two lines would send EV_FIRST to onSecond.
    void initEventStrings() override {
        eventStrings.push_back("EV_FIRST");
        eventStrings.push_back("EV_SECOND");
    }
    void initEventHandlers() override {
        addEventHandler(this, &TwoEventNode::onFirst);
        if (!dropSecondHandler) addEventHandler(this, &TwoEventNode::onSecond);
    }
    // Handler and event name are recorded together, so a wrong pairing shows up as
    // "first:EV_SECOND".
    void onFirst(vq::EventCustom* e) { got.push_back("first:" + e->eventName()); data.push_back(e->userData()); }
    void onSecond(vq::EventCustom* e) { got.push_back("second:" + e->eventName()); data.push_back(e->userData()); }

    std::size_t listenerCount() const { return eventListeners.size(); }

    bool dropSecondHandler = false;
    std::vector<std::string> got;
    std::vector<void*> data;
};

class EventListenerManagerTest : public gametest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        scene = vq::Scene::create();
        vq::Director::instance().runWithScene(scene);
        platform->stepFrames(1);
        ASSERT_TRUE(scene->isRunning());
    }
    TwoEventNode* addSubscriber(bool dropSecond = false) {
        TwoEventNode* node = TwoEventNode::create();
        // Must be set before initListeners, because the handlers are added during that call.
        node->dropSecondHandler = dropSecond;
        scene->addChild(node);
        node->initListeners(node);
        return node;
    }
    vq::Scene* scene = nullptr;
};

TEST_F(EventListenerManagerTest, EachEventReachesTheHandlerAtItsPositionBeforeDispatchReturns) {
    TwoEventNode* node = addSubscriber();
    EXPECT_EQ(node->listenerCount(), 2u);

    // The second event is posted first, so a handler picked by order of arrival rather than by
    // name would be caught.
    core::EventUtils::dispatchEvent("EV_SECOND");
    EXPECT_EQ(node->got, (std::vector<std::string>{"second:EV_SECOND"}));
    core::EventUtils::dispatchEvent("EV_FIRST");
    core::EventUtils::dispatchEvent("EV_NOBODY_LISTENS");
    EXPECT_EQ(node->got, (std::vector<std::string>{"second:EV_SECOND", "first:EV_FIRST"}));
}

TEST_F(EventListenerManagerTest, UserDataIsHandedThroughUntouchedNullIncluded) {
    TwoEventNode* node = addSubscriber();
    int payload = 0;
    core::EventUtils::dispatchEvent("EV_FIRST", &payload);
    // The address 1 is only compared, never dereferenced.
    core::EventUtils::dispatchEvent("EV_FIRST", reinterpret_cast<void*>(1));
    core::EventUtils::dispatchEvent("EV_FIRST", nullptr);
    core::EventUtils::dispatchEvent("EV_FIRST");
    EXPECT_EQ(node->data, (std::vector<void*>{&payload, reinterpret_cast<void*>(1), nullptr,
                                              nullptr}));
}

TEST_F(EventListenerManagerTest, HearsOnlyWhileOnStageAndNothingAfterItIsGone) {
    TwoEventNode* node = addSubscriber();
    // Holds a reference of the test's own, so the node outlives its removal from the scene.
    vq::RefPtr<TwoEventNode> keep(node);

    node->removeFromParent(false);  // off stage, listeners kept
    core::EventUtils::dispatchEvent("EV_FIRST");
    EXPECT_TRUE(node->got.empty());

    scene->addChild(node);
    core::EventUtils::dispatchEvent("EV_FIRST");
    // One entry, not two: the event posted while the node was off stage is lost, not delivered
    // late.
    EXPECT_EQ(node->got.size(), 1u);

    // Removed with clean-up and destroyed: its two listeners are gone from the dispatcher, and a
    // later post reaches only a subscriber still on stage (no dangling call).
    vq::EventDispatcher& dispatcher = vq::Director::instance().eventDispatcher();
    // Compared as a difference, so listeners registered by others don't matter.
    const std::size_t before = dispatcher.listenerCount();
    node->removeFromParent(true);
    keep.reset();
    // The node was created autoreleased, so the pool may hold the last reference until it is
    // drained.
    vq::autorelease_pool::drain();
    EXPECT_EQ(dispatcher.listenerCount(), before - 2);
    TwoEventNode* other = addSubscriber();
    core::EventUtils::dispatchEvent("EV_FIRST");
    core::EventUtils::dispatchEvent("EV_SECOND");
    EXPECT_EQ(other->got, (std::vector<std::string>{"first:EV_FIRST", "second:EV_SECOND"}));
}

TEST_F(EventListenerManagerTest, NameWithoutHandlerGetsNoListenerAndIsLogged) {
    TwoEventNode* node = addSubscriber(/*dropSecond=*/true);
    EXPECT_EQ(node->listenerCount(), 1u);
    // Two names but one handler: EV_SECOND is left without a partner and accounts for the single
    // log line.
    EXPECT_EQ(countLog("events: "), 1);

    core::EventUtils::dispatchEvent("EV_SECOND");
    core::EventUtils::dispatchEvent("EV_FIRST");
    EXPECT_EQ(node->got, (std::vector<std::string>{"first:EV_FIRST"}));
}

}  // namespace
