/*
 * Drives a HostUi by hand, with no window and no clock: the tests pass frame numbers to
 * frameBoundary, and time is the distance between those numbers at 60 frames a second. What the
 * HostUi hands back arrives through two call-backs, which append to the fixture's reports and
 * clipboard lists. What a player would see is read from the labels in the node tree under its
 * root. A test calls make() before anything else, because shown() walks the tree of the HostUi
 * built there.
 */
#include "host_ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vq/base.h"
#include "vq/files.h"
#include "vq/label.h"
#include "vq/node.h"

namespace {

using desktop::HostUi;

// The texts of the labels a player sees in the overlay (visible with all their ancestors).
void visibleTexts(vq::Node* node, std::vector<std::string>& out) {
    // A hidden node ends the walk for its whole subtree, so a label under a hidden parent is left
    // out even if its own flag says visible.
    if (!node->isVisible()) return;
    if (auto* label = dynamic_cast<vq::Label*>(node)) out.push_back(label->text());
    for (vq::Node* child : node->children()) visibleTexts(child, out);
}

class HostUiTest : public ::testing::Test {
protected:
    void SetUp() override { vq::FileUtils::instance().setDefaultResourceRoot(VQ_TEST_RES_DIR); }
    void TearDown() override {
        // The order matters: the HostUi lets go of its nodes first, then the pool releases what
        // still waits in it, and the file settings are reset last.
        ui.reset();
        vq::autorelease_pool::drain();
        vq::FileUtils::instance().reset();
    }
    HostUi& make(bool clipboardWorks = true) {
        // A second call replaces the HostUi, so a reference from an earlier call dangles; reports
        // and clipboard keep their entries.
        ui = std::make_unique<HostUi>(
            HostUi::Services{[this](bool watched) { reports.push_back(watched); },
                             [this, clipboardWorks](const std::string& text) {
                                 clipboard.push_back(text);
                                 return clipboardWorks;
                             }},
            1.0 / 60);
        return *ui;
    }
    std::vector<std::string> shown() {
        std::vector<std::string> texts;
        visibleTexts(ui->root(), texts);
        return texts;
    }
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

    // 61 of 180 frames have passed; the 119 left are 1.98 seconds, shown rounded up as 2.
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
    // Both rounds use one HostUi, and the second goes back to frame 10, so a countdown is measured
    // from the frame at which it was shown.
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

TEST_F(HostUiTest, MessagesShowForTheirTimeAndOnlyTheNewestThree) {
    HostUi& host = make();
    host.frameBoundary(10);
    host.showMessage("one");
    host.frameBoundary(20);
    host.showMessage("two");
    host.showMessage("three");
    // The fourth message pushes out "one", which had been up for only 10 of its 150 frames.
    host.showMessage("four");
    EXPECT_EQ(host.messages(), (std::vector<std::string>{"two", "three", "four"}));
    auto texts = shown();
    EXPECT_EQ(texts.size(), 3u);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "four"), texts.end());

    host.frameBoundary(169);  // 150 frames = 2.5 seconds after frame 20
    EXPECT_EQ(host.messages().size(), 3u);
    host.frameBoundary(170);
    EXPECT_TRUE(host.messages().empty());
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(HostUiTest, SharingCopiesToTheClipboardAndShowsWhatHappened) {
    make().share("My highscore in Velquar is 12. Can you beat it?");
    EXPECT_EQ(clipboard, std::vector<std::string>{"My highscore in Velquar is 12. Can you beat it?"});
    EXPECT_EQ(ui->messages(),
              std::vector<std::string>{"Copied to the clipboard:\nMy highscore in Velquar is 12. Can you beat it?"});

    make(false).share("text");
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Could not copy to the clipboard:\ntext"});
}

}  // namespace
