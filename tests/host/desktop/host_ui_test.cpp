#include "host_ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vq/base.h"
#include "vq/button.h"
#include "vq/files.h"
#include "vq/label.h"
#include "vq/node.h"
#include "vq/render.h"

namespace {

using desktop::HostUi;

// The texts of the labels a player sees in the overlay (visible with all their ancestors).
void visibleTexts(vq::Node* node, std::vector<std::string>& out) {
    if (!node->isVisible()) return;
    if (auto* label = dynamic_cast<vq::Label*>(node)) out.push_back(label->text());
    for (vq::Node* child : node->children()) visibleTexts(child, out);
}

class HostUiTest : public ::testing::Test {
protected:
    void SetUp() override { vq::FileUtils::instance().setDefaultResourceRoot(VQ_TEST_RES_DIR); }
    void TearDown() override {
        ui.reset();
        vq::autorelease_pool::drain();
        vq::FileUtils::instance().reset();
    }
    HostUi& make(bool clipboardWorks = true) {
        ui = std::make_unique<HostUi>(
            HostUi::Services{[this](bool watched) { reports.push_back(watched); },
                             [this, clipboardWorks](const std::string& text) {
                                 clipboard.push_back(text);
                                 return clipboardWorks;
                             },
                             [this]() { return screen.get(); }},
            1.0 / 60);
        return *ui;
    }
    std::vector<std::string> shown() {
        std::vector<std::string> texts;
        visibleTexts(ui->root(), texts);
        return texts;
    }
    // A screen with a button of `size` centred at `at` (design units) and a caption under it.
    vq::Button* addButton(vq::Vec2 at, vq::Size size, const std::string& caption) {
        if (!screen) screen = vq::Node::create();
        vq::Node* holder = vq::Node::create();  // a popup's panel: the boxes count in the world
        holder->setPosition(at.x - 100, at.y - 100);
        screen->addChild(holder);
        vq::Button* button = vq::Button::create("btnSelect.png");
        button->setContentSize(size);
        button->setPosition(100, 100);
        holder->addChild(button);
        vq::Label* label = vq::Label::create(caption, "fonts/Comfortaa-Bold.ttf", 24);
        label->setPosition(100, 100 - size.height / 2 - 20);
        holder->addChild(label);
        return button;
    }
    vq::RefPtr<vq::Node> screen;
    std::unique_ptr<HostUi> ui;
    std::vector<bool> reports;
    std::vector<std::string> clipboard;
};

TEST_F(HostUiTest, TheCountdownRunsThreeSecondsOfFramesAndReportsTrueOnce) {
    HostUi& host = make();
    host.frameBoundary(100);
    host.showRewardedVideo();
    EXPECT_TRUE(host.videoShowing());
    EXPECT_EQ(host.videoSecondsLeft(), 3);
    EXPECT_NE(std::find(shown().begin(), shown().end(), "3"), shown().end());

    host.frameBoundary(161);
    EXPECT_EQ(host.videoSecondsLeft(), 2);
    const auto texts = shown();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "2"), texts.end());
    host.showRewardedVideo();  // while one shows: ignored, the countdown goes on
    host.frameBoundary(279);
    EXPECT_EQ(host.videoSecondsLeft(), 1);
    EXPECT_TRUE(reports.empty());

    host.frameBoundary(280);  // 180 frames = 3 seconds at 60 a second
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_FALSE(host.videoShowing());
    EXPECT_TRUE(shown().empty());
    host.frameBoundary(500);
    EXPECT_FALSE(host.pointerDown());  // nothing to skip: the press is the game's
    EXPECT_EQ(reports, std::vector<bool>{true});
}

TEST_F(HostUiTest, APressOrTheBackKeySkipsTheVideoAndReportsFalse) {
    HostUi& host = make();
    for (bool byKey : {false, true}) {
        reports.clear();
        host.frameBoundary(10);
        host.showRewardedVideo();
        host.frameBoundary(70);
        EXPECT_TRUE(byKey ? host.backKey() : host.pointerDown()) << "taken by the countdown";
        EXPECT_EQ(reports, std::vector<bool>{false});
        EXPECT_FALSE(host.videoShowing());
        host.frameBoundary(400);  // the skipped countdown does not report again
        EXPECT_FALSE(host.backKey());
        EXPECT_EQ(reports, std::vector<bool>{false});
    }
}

// One message at a time: a newer one replaces the one on show (two shares in a row stacked two,
// the upper one over the highscore popup's captions) and shows for its own 2.5 seconds.
TEST_F(HostUiTest, ANewerMessageReplacesTheOneOnShowAndShowsForItsOwnTime) {
    HostUi& host = make();
    host.frameBoundary(10);
    host.showMessage("one");
    host.frameBoundary(20);
    host.showMessage("two");
    host.showMessage("three");
    EXPECT_EQ(host.messages(), std::vector<std::string>{"three"});
    EXPECT_EQ(shown(), std::vector<std::string>{"three"});

    host.frameBoundary(169);  // 150 frames = 2.5 seconds after frame 20
    EXPECT_EQ(host.messages(), std::vector<std::string>{"three"});
    host.frameBoundary(170);
    EXPECT_TRUE(host.messages().empty());
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(reports.empty());
}

// A message belongs to the screen it was shown on: when another screen takes its place the
// message goes, rather than lying over the next screen's buttons.
TEST_F(HostUiTest, AMessageGoesWhenTheScreenItWasShownOnIsReplaced) {
    HostUi& host = make();
    addButton({240, 220}, {240, 100}, "Continue");
    host.frameBoundary(1);
    host.showMessage("Copied to the clipboard");
    host.frameBoundary(2);
    EXPECT_EQ(host.messages().size(), 1u);
    screen = vq::Node::create();  // the next screen
    host.frameBoundary(3);
    EXPECT_TRUE(host.messages().empty());
    EXPECT_TRUE(shown().empty());
    // One shown on the new screen stays on it.
    host.showMessage("Signed in");
    host.frameBoundary(4);
    EXPECT_EQ(host.messages(), std::vector<std::string>{"Signed in"});
}

TEST_F(HostUiTest, SharingCopiesToTheClipboardAndShowsWhatHappened) {
    make().share("My highscore in Velquar is 12. Can you beat it?");
    EXPECT_EQ(clipboard, std::vector<std::string>{"My highscore in Velquar is 12. Can you beat it?"});
    EXPECT_EQ(ui->messages(),
              std::vector<std::string>{"Copied to the clipboard:\nMy highscore in Velquar is 12. Can you beat it?"});

    make(false).share("text");
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Could not copy to the clipboard:\ntext"});
}

bool overlaps(const vq::Rect& a, const vq::Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

TEST_F(HostUiTest, ToastsHideNoButtonOrCaptionOfTheScreen) {
    // The highscore popup's bottom row: a button and its caption low on the screen, as well as a
    // button high up (the paused game's HUD under the popup).
    vq::Button* low = addButton({240, 220}, {240, 100}, "Continue");
    vq::Button* high = addButton({412, 732}, {104, 104}, "");
    HostUi& host = make();
    host.share("My highscore in Velquar is 12. Can you beat it?");
    host.showMessage("Signed in");
    const vq::Rect area = host.messageArea();
    ASSERT_GT(area.size.height, 40);
    std::vector<vq::Rect> keepClear;
    for (vq::Node* holder : screen->children())
        for (vq::Node* n : holder->children())
            keepClear.push_back(holder->nodeToParent().applyToRect(n->boundingBox()));
    for (const vq::Rect& r : keepClear) EXPECT_FALSE(overlaps(area, r)) << r.minY() << ".." << r.maxY();
    EXPECT_GE(area.minY(), 16);
    EXPECT_LE(area.maxY(), 784);

    // With nothing to keep clear of they sit at the bottom, 16 units up.
    low->setVisible(false);
    high->setVisible(false);
    for (vq::Node* holder : screen->children()) holder->setVisible(false);
    host.frameBoundary(1);
    EXPECT_FLOAT_EQ(host.messageArea().minY(), 16);
    EXPECT_FLOAT_EQ(host.messageArea().size.height, area.size.height);
}

TEST_F(HostUiTest, TheVideoStandInIsOpaqueAndCoversMoreThanTheDesignArea) {
    // The stand-in's backdrop is the first thing the overlay draws while the video shows.
    struct Fills : vq::Canvas {
        std::vector<std::pair<vq::Rect, vq::Color4B>> fills;
        void drawTexture(vq::Texture&, const vq::Rect&, vq::Size, const vq::Affine&, vq::Color4B) override {}
        void drawTriangles(vq::Texture*, const vq::Vertex*, int) override {}
        void fillRect(const vq::Rect& r, vq::Color4B c) override { fills.emplace_back(r, c); }
    } canvas;
    HostUi& host = make();
    host.showRewardedVideo();
    vq::drawTree(canvas, host.root());
    ASSERT_FALSE(canvas.fills.empty());
    const auto& [rect, colour] = canvas.fills.front();
    EXPECT_EQ(colour.a, 255);
    // Wider and taller than the design area on every side, so a tall window's bars are covered.
    EXPECT_LE(rect.minX(), -240);
    EXPECT_LE(rect.minY(), -400);
    EXPECT_GE(rect.maxX(), 720);
    EXPECT_GE(rect.maxY(), 1200);
}

}  // namespace
