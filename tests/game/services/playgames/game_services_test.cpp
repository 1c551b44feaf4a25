// The local game-services plug-in: notifications on its own thread, bests kept in the writable
// folder, the leaderboard overlay on the running scene.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../../../../engine/src/render/border_fill.h"
#include "../../../engine/render_fixtures.h"
#include "../../core/game_fixture.h"
#include "services/playgames/GameServices.h"
#include "services/playgames/LeaderboardOverlay.h"
#include "vq/director.h"
#include "vq/files.h"
#include "vq/event.h"
#include "vq/label.h"
#include "vq/scene.h"

namespace {

using playgames::GameServices;
using Bests = std::vector<std::pair<std::string, long>>;

// One onScoreSubmitted call with everything it was given. The comparison takes in every field, so
// a whole run of calls can be checked against a list in one step, order included.
struct Submitted {
    std::string name;
    long score;
    bool daily, weekly, allTime;
    bool operator==(const Submitted& o) const {
        return name == o.name && score == o.score && daily == o.daily && weekly == o.weekly &&
               allTime == o.allTime;
    }
};

// Both call-backs arrive on the plug-in's thread while the test runs on its own, so each one locks
// before it appends. The tests read the vectors without the lock, which holds only because they
// call waitIdle first.
class Recorder final : public playgames::GameServicesListener {
public:
    void onConnectionStatusChanged(int status) override {
        std::lock_guard<std::mutex> lock(mutex);
        statuses.push_back(status);
        threads.push_back(std::this_thread::get_id());
    }
    void onScoreSubmitted(const std::string& name, long score, bool daily, bool weekly,
                          bool allTime) override {
        std::lock_guard<std::mutex> lock(mutex);
        submitted.push_back({name, score, daily, weekly, allTime});
        threads.push_back(std::this_thread::get_id());
    }
    std::mutex mutex;
    std::vector<int> statuses;
    std::vector<Submitted> submitted;
    // One entry for each call of either kind, so an index here matches one in `statuses` or
    // `submitted` only while a test causes a single kind of call.
    std::vector<std::thread::id> threads;
};

class GameServicesTest : public gametest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        GameServices::setListener(&recorder);
    }
    // The plug-in holds a plain pointer to `recorder`, a member of this fixture, so it is reset
    // while the recorder still exists and before the base fixture takes down its own set-up.
    void TearDown() override {
        GameServices::reset();
        GameFixture::TearDown();
    }
    // A file that cannot be opened gives an empty string, so a missing store shows up as a failed
    // search for its text.
    std::string readStore() {
        std::ifstream in(dir + "/leaderboards.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    Recorder recorder;
};

TEST_F(GameServicesTest, SignInReportsConnectedOnThePluginsOwnThread) {
    GameServices::init();
    GameServices::signin(true);
    // The status comes from another thread. Without this wait the list could still be empty when
    // it is compared.
    GameServices::waitIdle();
    ASSERT_EQ(recorder.statuses, (std::vector<int>{1000}));
    EXPECT_NE(recorder.threads[0], std::this_thread::get_id());
}

TEST_F(GameServicesTest, SubmissionsKeepTheBestAndReportBackInOrder) {
    std::vector<std::pair<std::string, std::thread::id>> hooked;
    // `hooked` needs no lock, unlike the recorder's vectors, because the hook runs on the thread
    // that calls submitScore.
    GameServices::setSubmitHook([&](const std::string& name, long) {
        hooked.emplace_back(name, std::this_thread::get_id());
    });
    GameServices::init();
    GameServices::submitScore("HIGH_SCORE", 5);
    GameServices::submitScore("HIGH_SCORE", 3);
    GameServices::submitScore("HIGH_SCORE", 9);
    GameServices::submitScore("OTHER", 1);
    GameServices::waitIdle();

    // The flags follow the best so far of the same board: 5 is the first score and sets it, 3 does
    // not beat 5, 9 does. OTHER has a best of its own, so 1 counts there although HIGH_SCORE
    // stands at 9.
    EXPECT_EQ(recorder.submitted, (std::vector<Submitted>{{"HIGH_SCORE", 5, true, true, true},
                                                          {"HIGH_SCORE", 3, false, false, false},
                                                          {"HIGH_SCORE", 9, true, true, true},
                                                          {"OTHER", 1, true, true, true}}));
    for (auto id : recorder.threads) EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(GameServices::bestScores(), (Bests{{"HIGH_SCORE", 9}, {"OTHER", 1}}));
    // The hook hears each submission when it is made, on the caller's thread.
    ASSERT_EQ(hooked.size(), 4u);
    for (const auto& h : hooked) EXPECT_EQ(h.second, std::this_thread::get_id());
}

TEST_F(GameServicesTest, BestsPersistInTheWritableFolder) {
    GameServices::init();
    EXPECT_EQ(GameServices::storePath(), dir + "/leaderboards.txt");
    GameServices::submitScore("HIGH_SCORE", 12);
    // The score comes first in a stored line, so a name may contain spaces. A first score of -4
    // must be kept too: a board without a best does not count as holding 0.
    GameServices::submitScore("a name with spaces", -4);
    GameServices::waitIdle();
    const std::string stored = readStore();
    EXPECT_NE(stored.find("12 HIGH_SCORE\n"), std::string::npos) << stored;

    // The reset empties the bests in memory but leaves the file, so what init brings back below
    // can only have come from the disk.
    GameServices::reset();  // what the next launch sees
    EXPECT_TRUE(GameServices::bestScores().empty());
    GameServices::setListener(&recorder);
    GameServices::init();
    EXPECT_EQ(GameServices::bestScores(), (Bests{{"HIGH_SCORE", 12}, {"a name with spaces", -4}}));
    GameServices::submitScore("HIGH_SCORE", 11);
    GameServices::waitIdle();
    // The recorder is not cleared by the reset, so the newest submission is the last entry, not
    // the first.
    EXPECT_FALSE(recorder.submitted.back().allTime) << "11 does not beat the stored 12";
    EXPECT_EQ(GameServices::bestScores().front(), (std::pair<std::string, long>{"HIGH_SCORE", 12}));
}

TEST_F(GameServicesTest, ABrokenStoreFileGivesOneLogLineAndKeepsTheGoodEntries) {
    writeFile("leaderboards.txt", "# comment\n12 HIGH_SCORE\nnonsense\n7\n99999999999999999999999 BIG\n3 OTHER\n");
    GameServices::init();
    EXPECT_EQ(GameServices::bestScores(), (Bests{{"HIGH_SCORE", 12}, {"OTHER", 3}}));
    ASSERT_EQ(countLog("playgames:"), 1);
    EXPECT_EQ(countLog("leaderboards.txt: line 3"), 1);
}

// A file past the settings file's bound (300 MB without a newline took 538 MB at start-up) is
// not read: one log line, and the plug-in starts with no bests.
TEST_F(GameServicesTest, AStoreFileLargerThanTheBoundIsNotReadAndSaysSo) {
    // The first line is 14 characters with its newline, so the sevens fill the file to exactly
    // 4194304 bytes. The second file below has one seven more, 4194305 bytes, and is refused
    // whole, even its good first line.
    writeFile("leaderboards.txt", "12 HIGH_SCORE\n" + std::string((4u << 20) - 14, '7'));
    GameServices::init();
    EXPECT_EQ(GameServices::bestScores(), (Bests{{"HIGH_SCORE", 12}})) << "at the bound it is read";
    EXPECT_EQ(countLog("playgames:"), 1) << "its long last line is broken";
    GameServices::reset();

    writeFile("leaderboards.txt", "12 HIGH_SCORE\n" + std::string((4u << 20) - 13, '7'));
    GameServices::init();
    EXPECT_TRUE(GameServices::bestScores().empty());
    EXPECT_EQ(countLog("playgames: leaderboards.txt: too large (over 4194304 bytes); no stored bests are read"), 1);
    // The log runs on across the reset: one message from the first file and one from the second.
    EXPECT_EQ(countLog("playgames:"), 2);
}

TEST_F(GameServicesTest, ANameThatCannotBeStoredIsReportedButNotKept) {
    GameServices::init();
    GameServices::submitScore("HIGH_SCORE", 2);
    // Stored as it is, this name would split into two lines, "4 two" and "lines", and an empty one
    // would leave a score without a name. The silent log after the restart shows that neither
    // reached the file.
    GameServices::submitScore("two\nlines", 4);
    GameServices::submitScore("", 4);
    GameServices::waitIdle();
    EXPECT_EQ(recorder.submitted.size(), 3u);
    EXPECT_EQ(GameServices::bestScores(), (Bests{{"HIGH_SCORE", 2}}));
    GameServices::reset();
    GameServices::init();
    EXPECT_EQ(GameServices::bestScores(), (Bests{{"HIGH_SCORE", 2}})) << "the file stays readable";
    EXPECT_EQ(countLog("playgames:"), 0);
}

class LeaderboardOverlayTest : public GameServicesTest {
protected:
    void SetUp() override {
        GameServicesTest::SetUp();
        scene = vq::Scene::create();
        vq::Director::instance().runWithScene(scene);
    }
    // What the sim does before each frame: wait for the plug-in, then run one frame.
    void frame() {
        // Without the wait, the frame could run before the plug-in's thread had finished, and the
        // result would depend on timing.
        GameServices::waitIdle();
        vq::Director::instance().drawFrame(1.0f / 60);
    }
    void tap(vq::Vec2 at) {
        vq::Touch t;
        t.location = t.startLocation = t.previousLocation = at;
        vq::Director::instance().eventDispatcher().dispatchTouches(vq::TouchPhase::Began, {t});
        vq::Director::instance().eventDispatcher().dispatchTouches(vq::TouchPhase::Ended, {t});
    }
    // Gives a marker text instead of failing on a null node, so a failed comparison tells a
    // missing overlay from a missing panel or label.
    std::string listText() {
        vq::Node* overlay = scene->childByName(GameServices::kOverlayName);
        if (!overlay) return "<no overlay>";
        auto* list = dynamic_cast<vq::Label*>(overlay->childByName("panel") ? overlay->childByName("panel")->childByName("list") : nullptr);
        return list ? list->text() : "<no list>";
    }
    vq::Scene* scene = nullptr;
};

TEST_F(LeaderboardOverlayTest, ShowsTheStoredBestsOverTheRunningSceneUntilATap) {
    GameServices::init();
    GameServices::submitScore("HIGH_SCORE", 7);
    GameServices::submitScore("OTHER", 2);
    GameServices::showAllLeaderboards();
    EXPECT_EQ(scene->childByName(GameServices::kOverlayName), nullptr) << "not before the main thread's next frame";
    frame();

    vq::Node* overlay = scene->childByName(GameServices::kOverlayName);
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isRunning());
    EXPECT_EQ(overlay->zOrder(), playgames::LeaderboardOverlay::kZOrder);
    // One line for each board, with the caption and score three spaces apart.
    EXPECT_EQ(listText(), "Fruit cut in all games   7\nOther   2");

    tap({240, 400});
    frame();
    EXPECT_EQ(scene->childByName(GameServices::kOverlayName), nullptr);
}

TEST_F(LeaderboardOverlayTest, WithNothingStoredItSaysSo) {
    GameServices::init();
    GameServices::showAllLeaderboards();
    frame();
    EXPECT_EQ(listText(), "No scores yet");
}

TEST_F(LeaderboardOverlayTest, ShowingAgainReplacesTheOverlay) {
    GameServices::init();
    GameServices::showAllLeaderboards();
    // The first overlay has to be up before the second request, or there would be nothing to
    // replace.
    frame();
    GameServices::submitScore("HIGH_SCORE", 3);
    GameServices::showAllLeaderboards();
    frame();
    int overlays = 0;
    // Counted over all children, because a lookup by name would not reveal a second overlay.
    for (vq::Node* child : scene->children()) overlays += child->name() == GameServices::kOverlayName;
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(listText(), "Fruit cut in all games   3");
}

// On a tall phone or a tablet the bars around the design area are dimmed like the rest, as
// under the game's popups: the dim is a picture that the bars repeat.
TEST_F(LeaderboardOverlayTest, TheDimCoversTheBarsToo) {
    vq::FileUtils::instance().addSearchPath(VQ_TEST_RES_DIR);
    GameServices::init();
    GameServices::showAllLeaderboards();
    frame();
    vq::test::RecordingCanvas canvas;
    // On this bare scene the dim is the lowest covering picture, so it may land in either pass.
    int drawn = 0;
    // Summing both passes makes the check independent of which one draws the dim, while a dim
    // drawn in both would give 2.
    for (auto pass : {vq::detail::BorderPass::UnderScene, vq::detail::BorderPass::OverScene}) {
        drawn += vq::detail::drawBorderFill(canvas, scene, {480, 800}, {0, 0, 0, 0}, pass);
    }
    EXPECT_EQ(drawn, 1);
    ASSERT_EQ(canvas.quads.size(), 4u);  // one mirrored copy across each edge
    EXPECT_EQ(canvas.quads[0].texture->name(), "dim.png");
}

// The board the game submits the running total of fruit cut to says so; a board the game's
// configuration does not name is shown by its name.
TEST_F(LeaderboardOverlayTest, EachBoardIsCaptionedWithWhatItHolds) {
    EXPECT_EQ(playgames::LeaderboardOverlay::displayName("HIGH_SCORE"), "Fruit cut in all games");
    // The fallback caption turns underscores into spaces and keeps only the first letter a
    // capital.
    EXPECT_EQ(playgames::LeaderboardOverlay::displayName("BEST_WAVE"), "Best wave");
}

}  // namespace
