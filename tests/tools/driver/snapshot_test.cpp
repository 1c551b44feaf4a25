// What the drivers read of the stage, on a small scene of real engine nodes: the screens in
// drawing order (hidden ones too), the running scene's class (null without a layout root), and
// the button a click goes to.
#include "driver/snapshot.h"

#include <gtest/gtest.h>

#include "vq/button.h"
#include "vq/director.h"
#include "vq/files.h"
#include "vq/scene.h"

namespace {

class Snapshot : public ::testing::Test {
protected:
    void SetUp() override {
        vq::FileUtils::instance().setDefaultResourceRoot(VQ_TEST_RES_DIR);
        scene_ = vq::Scene::create();
        menu_ = vq::Node::create();
        menu_->setCustomClassName("MainMenu");
        scene_->addChild(menu_);
        popup_ = vq::Node::create();
        popup_->setCustomClassName("PausePopup");
        popup_->setVisible(false);
        scene_->addChild(popup_, 5);
        vq::Director::instance().runWithScene(scene_);
        vq::Director::instance().drawFrame(1.0f / 60);
    }
    void TearDown() override { vq::Director::instance().reset(); }

    vq::Button* button(vq::Node* parent, vq::Vec2 at, int z) {
        vq::Button* b = vq::Button::create("OrangeSplash.png");
        EXPECT_NE(b, nullptr) << "no picture OrangeSplash.png in " VQ_TEST_RES_DIR;
        b->setName("btnGo");
        b->setPosition(at);
        parent->addChild(b, z);
        return b;
    }

    vq::Scene* scene_ = nullptr;
    vq::Node* menu_ = nullptr;
    vq::Node* popup_ = nullptr;
};

TEST_F(Snapshot, ScreensAreTheLayoutRootsOnStageShownOrNot) {
    vq::Node* overlay = vq::Node::create();
    overlay->setCustomClassName("UserExperience");
    menu_->addChild(overlay, -1);
    const driver::Json state = driver::stateSnapshot();
    EXPECT_EQ(state["scene"], "MainMenu");
    EXPECT_EQ(state["screens"], (driver::Json{"UserExperience", "MainMenu", "PausePopup"}));

    vq::Director::instance().replaceScene(vq::Scene::create());
    vq::Director::instance().drawFrame(1.0f / 60);
    const driver::Json bare = driver::stateSnapshot();
    EXPECT_TRUE(bare["scene"].is_null()) << bare.dump();
    EXPECT_EQ(bare["screens"], driver::Json::array());
}

TEST_F(Snapshot, AClickGoesToTheTopmostButtonThatShowsWithAllItsAncestors) {
    vq::Button* low = button(menu_, {100, 100}, 0);
    vq::Button* high = button(menu_, {300, 500}, 1);
    button(popup_, {200, 200}, 0);  // on top, but its popup is hidden
    ASSERT_TRUE(low && high);
    EXPECT_EQ(driver::findVisibleButton("btnGo"), high);
    const vq::Vec2 centre = driver::centreOf(high);
    EXPECT_NEAR(centre.x, 300, 1e-3);  // the anchor is the centre
    EXPECT_NEAR(centre.y, 500, 1e-3);
    high->setVisible(false);
    EXPECT_EQ(driver::findVisibleButton("btnGo"), low);
    menu_->setVisible(false);
    EXPECT_EQ(driver::findVisibleButton("btnGo"), nullptr);
    EXPECT_EQ(driver::findVisibleButton("btnNone"), nullptr);
}

}  // namespace
