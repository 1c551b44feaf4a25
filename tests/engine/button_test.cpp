/*
 * Drives a Button through the event dispatcher of a running scene and checks which touches it
 * takes, when it clicks and what it draws while pressed. The fixture hangs the button in a panel
 * under the scene and adds an all-at-once listener to that scene, so a touch the button swallows
 * leaves the listener's record empty. Touches go through touch(), which remembers where the last
 * one began, so Began has to come before Moved or Ended. Click counts, phases and the listener's
 * record pile up in the fixture, and a test that loops over cases clears what it compares.
 */
#include "vq/button.h"

#include <gtest/gtest.h>

#include "render_fixtures.h"
#include "vq/director.h"
#include "vq/event.h"
#include "vq/scene.h"

namespace vq::test {
namespace {

// A 100 x 50 button centred at (240, 400) on a panel of the running scene, and an all-at-once
// listener of the scene that records what reaches it.
class ButtonTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        dir_.writePicture("btn.png", 100, 50);
        dir_.writePicture("btn_down.png", 100, 50, {10, 20, 30, 255});
        scene_ = Scene::create();
        panel_ = Node::create();
        scene_->addChild(panel_);
        button_ = Button::create("btn.png");
        button_->setPosition(240, 400);
        button_->setClickCallback([this](Ref* sender) {
            EXPECT_EQ(sender, button_);
            ++clicks_;
        });
        button_->setTouchCallback([this](Ref*, Button::TouchType t) { phases_.push_back(t); });
        panel_->addChild(button_);
        auto* all = EventListenerTouchAllAtOnce::create();
        // Each call appends the phase letter and the number of touches, so one touch that goes
        // down and up unclaimed leaves "b1e1".
        all->onTouchesBegan = [this](const std::vector<Touch*>& t, Event*) { seen_ += "b" + std::to_string(t.size()); };
        all->onTouchesEnded = [this](const std::vector<Touch*>& t, Event*) { seen_ += "e" + std::to_string(t.size()); };
        Director::instance().eventDispatcher().addListenerWithSceneGraphPriority(all, scene_);
        Director::instance().runWithScene(scene_);
        Director::instance().drawFrame(1.0f / 60);
        // A fatal failure in SetUp skips the test body, so no test sends touches to a button that
        // never came on stage.
        ASSERT_TRUE(button_->isRunning());
    }

    // Sends one touch with id 0. The previous location equals the current one, so a move carries
    // no delta, and the start location of later phases comes from the last Began.
    void touch(TouchPhase phase, Vec2 at) {
        Touch t;
        t.id = 0;
        t.location = t.previousLocation = at;
        t.startLocation = phase == TouchPhase::Began ? at : start_;
        if (phase == TouchPhase::Began) start_ = at;
        Director::instance().eventDispatcher().dispatchTouches(phase, {t});
    }

    TempDir dir_;
    Scene* scene_ = nullptr;
    Node* panel_ = nullptr;
    Button* button_ = nullptr;
    int clicks_ = 0;
    std::vector<Button::TouchType> phases_;
    std::string seen_;
    Vec2 start_;
};

TEST_F(ButtonTest, ClicksOnlyWhenTheTouchBeginsAndEndsInside) {
    // The button covers x 190 to 290 and y 375 to 425, so the edge point is its top right corner
    // and the far bounds count as inside.
    const Vec2 inside{250, 410}, edge{290, 425}, outside{100, 100};
    struct Case {
        const char* what;
        Vec2 down, up;
        int clicks;
        const char* listenerSees;  // the all-at-once listener
    } cases[] = {
        {"inside to inside", inside, inside, 1, ""},
        {"inside to its edge", inside, edge, 1, ""},
        {"inside to outside", inside, outside, 0, ""},  // captured: still swallowed
        {"outside to inside", outside, inside, 0, "b1e1"},
        {"outside to outside", outside, outside, 0, "b1e1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks_ = 0;
        seen_.clear();
        touch(TouchPhase::Began, c.down);
        touch(TouchPhase::Ended, c.up);
        EXPECT_EQ(clicks_, c.clicks);
        EXPECT_EQ(seen_, c.listenerSees);
        // However the touch ended, no pressed state may carry over into the next case.
        EXPECT_FALSE(button_->isPressed());
    }
}

TEST_F(ButtonTest, IgnoresTouchesWhenHiddenOrDisabled) {
    struct Case {
        const char* what;
        // Called with true it sets the obstacle up, with false it takes it away again.
        void (*set)(Node* panel, Button* button, bool on);
    } cases[] = {
        {"button hidden", [](Node*, Button* b, bool on) { b->setVisible(!on); }},
        {"ancestor hidden", [](Node* p, Button*, bool on) { p->setVisible(!on); }},
        {"disabled", [](Node*, Button* b, bool on) { b->setEnabled(!on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks_ = 0;
        seen_.clear();
        c.set(panel_, button_, true);
        // Only the disabled button still counts as visible, which shows that visibility alone is
        // not enough to take a touch.
        EXPECT_EQ(button_->isVisibleOnStage(), std::string(c.what) == "disabled");
        touch(TouchPhase::Began, {240, 400});
        touch(TouchPhase::Ended, {240, 400});
        EXPECT_EQ(clicks_, 0);
        EXPECT_EQ(seen_, "b1e1");  // nobody captured it
        // With the obstacle gone the same touch clicks. The record is not cleared in between, so
        // it stays at the first round's "b1e1" because the button swallows the second touch.
        c.set(panel_, button_, false);
        touch(TouchPhase::Began, {240, 400});
        touch(TouchPhase::Ended, {240, 400});
        EXPECT_EQ(clicks_, 1);
        EXPECT_EQ(seen_, "b1e1");
    }
}

// A popup panel starts at scale 0 and scales in: until then its buttons cover no area at all,
// anywhere on the screen (the bottom-left corner included, where a collapsed transform sits).
TEST_F(ButtonTest, AButtonScaledToNothingCatchesNoTouch) {
    // Scale 1 is the control round: the same three touches are sent, and only the one at (240,
    // 400) clicks.
    for (float scale : {0.0f, 1.0f}) {
        SCOPED_TRACE(scale);
        panel_->setScale(scale);
        for (Vec2 at : {Vec2{12, 12}, Vec2{0, 0}, Vec2{240, 400}}) {
            clicks_ = 0;
            seen_.clear();
            touch(TouchPhase::Began, at);
            touch(TouchPhase::Ended, at);
            const bool onButton = scale == 1.0f && at == Vec2{240, 400};
            EXPECT_EQ(clicks_, onButton ? 1 : 0) << at.x << "," << at.y;
            EXPECT_EQ(seen_, onButton ? "" : "b1e1");
        }
    }
}

TEST_F(ButtonTest, TouchCallbackSeesEachPhase) {
    touch(TouchPhase::Began, {240, 400});
    EXPECT_TRUE(button_->isPressed());
    touch(TouchPhase::Moved, {500, 400});
    EXPECT_FALSE(button_->isPressed());  // the pressed look follows the finger out
    touch(TouchPhase::Moved, {245, 405});
    EXPECT_TRUE(button_->isPressed());
    touch(TouchPhase::Ended, {245, 405});
    touch(TouchPhase::Began, {240, 400});
    // Released outside the button, so the last phase is Canceled instead of Ended and the click
    // count stays at 1 from the first touch.
    touch(TouchPhase::Ended, {0, 0});
    using T = Button::TouchType;
    EXPECT_EQ(phases_, (std::vector<T>{T::Began, T::Moved, T::Moved, T::Ended, T::Began, T::Canceled}));
    EXPECT_EQ(clicks_, 1);
}

// With one picture the pressed drawing grows by a tenth about its centre, from 100 x 50 to 110 x
// 55, while the node's own scale and bounding box stay as they were.
TEST_F(ButtonTest, PressedLookZoomsTheDrawingOnlyOrShowsThePressedPicture) {
    touch(TouchPhase::Began, {240, 400});
    ASSERT_TRUE(button_->isPressed());
    EXPECT_EQ(button_->scale(), 1.0f);
    EXPECT_EQ(button_->boundingBox(), Rect(190, 375, 100, 50));
    RecordingCanvas canvas;
    // Drawing the button directly keeps the rest of the scene out of the recording.
    button_->draw(canvas, button_->nodeToWorld(), 1);
    ASSERT_EQ(canvas.quads.size(), 1u);
    const Rect drawn = canvas.quads[0].world.applyToRect(Rect(0, 0, 100, 50));
    EXPECT_NEAR(drawn.size.width, 110, 1e-3);
    EXPECT_NEAR(drawn.size.height, 55, 1e-3);
    EXPECT_NEAR(drawn.midX(), 240, 1e-3);
    EXPECT_NEAR(drawn.midY(), 400, 1e-3);
    touch(TouchPhase::Ended, {240, 400});

    // With a second picture the texture changes and nothing is zoomed: centred at (100, 100), the
    // drawing still covers x 50 to 150 and y 75 to 125.
    Button* two = Button::create("btn.png", "btn_down.png");
    two->setPosition(100, 100);
    scene_->addChild(two);
    touch(TouchPhase::Began, {100, 100});
    RecordingCanvas c2;
    two->draw(c2, two->nodeToWorld(), 1);
    ASSERT_EQ(c2.quads.size(), 1u);
    EXPECT_EQ(c2.quads[0].texture->name(), "btn_down.png");
    EXPECT_EQ(c2.quads[0].world.applyToRect(Rect(0, 0, 100, 50)), Rect(50, 75, 100, 50));
    touch(TouchPhase::Ended, {100, 100});
}

// The callback takes the button out of the tree while its own touch is still being dispatched, so
// both the button and the dispatcher must survive the removal.
TEST_F(ButtonTest, AClickMayRemoveTheButtonAndItStopsListeningOffStage) {
    button_->setClickCallback([this](Ref*) {
        ++clicks_;
        button_->removeFromParent();
    });
    touch(TouchPhase::Began, {240, 400});
    touch(TouchPhase::Ended, {240, 400});
    EXPECT_EQ(clicks_, 1);
    // The fixture holds no reference of its own, so the pointer is not used after the removal.
    button_ = nullptr;
    Director::instance().drawFrame(1.0f / 60);
    seen_.clear();
    touch(TouchPhase::Began, {240, 400});
    touch(TouchPhase::Ended, {240, 400});
    EXPECT_EQ(clicks_, 1);
    EXPECT_EQ(seen_, "b1e1");
}

// The label sits at (50, 25), the middle of the 100 x 50 button in the button's own coordinates. A
// second title must replace the first, not add another child.
TEST_F(ButtonTest, TitleIsACentredLabelChild) {
    button_->setTitle("Play", "", 20, {1, 2, 3});
    ASSERT_NE(button_->title(), nullptr);
    EXPECT_EQ(button_->title()->parent(), button_);
    EXPECT_EQ(button_->title()->text(), "Play");
    EXPECT_EQ(button_->title()->color(), (Color3B{1, 2, 3}));
    EXPECT_EQ(button_->title()->position(), Vec2(50, 25));
    button_->setTitle("Again", "", 20, {1, 2, 3});
    EXPECT_EQ(button_->children().size(), 1u);
    EXPECT_EQ(button_->title()->text(), "Again");
}

}  // namespace
}  // namespace vq::test
