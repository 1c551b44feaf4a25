// The host's notices from threads of its own (a phone's advertising plug-in calls from its thread
// or the UI thread): the game and its session log take them on the game's thread, at a frame
// boundary, whole and in the order sent, while the game goes on taking touches.
#include <jni.h>

#include <atomic>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../gameplay/gameplay_fixture.h"
#include "services/HostBridge.h"
#include "vq/session_log.h"

extern "C" JNIEXPORT void JNICALL Java_com_velquar_game_AppActivity_nativeOnRewaredAdFinished(JNIEnv*, jclass, jboolean);
extern "C" JNIEXPORT void JNICALL Java_com_velquar_game_AppodealCallbacks_nativeUpdateAdAvailable(JNIEnv*, jclass, jboolean);
extern "C" JNIEXPORT void JNICALL Java_com_velquar_game_AppodealCallbacks_nativeValidateAdAvailable(JNIEnv*, jclass, jboolean);

namespace {

class HostNoticeTest : public gametest::GameplayFixture {
protected:
    void SetUp() override {
        GameplayFixture::SetUp();
        hostbridge::setNoticeHook([this](vq::HostNotice notice, bool value) {
            std::lock_guard<std::mutex> lock(mutex);  // only to survive a hook called elsewhere
            taken.push_back({notice, value});
            where.push_back(std::this_thread::get_id());
        });
    }
    void TearDown() override {
        hostbridge::setNoticeHook(nullptr);
        GameplayFixture::TearDown();
    }

    // Taps until the tapping game's first miss opens the game over popup.
    void playToGameOver() {
        for (int i = 0; i < 600 && !scene->getGameOverPopup(); ++i) {
            if (i % 20 == 0) tap({240, 300});
            step();
        }
        ASSERT_NE(scene->getGameOverPopup(), nullptr);
    }

    std::mutex mutex;
    std::vector<std::pair<vq::HostNotice, bool>> taken;
    std::vector<std::thread::id> where;
};

TEST_F(HostNoticeTest, AdNoticesFromAPluginThreadReachTheGameOnItsThreadWholeAndInOrder) {
    vq::randomSeed(7);  // a new session log
    ASSERT_NE(start(kTapping), nullptr);
    step(2);
    constexpr int kNotices = 400;
    auto valueOf = [](int i) { return i % 3 == 0; };
    std::atomic<bool> sent{false};
    std::thread plugin([&] {
        for (int i = 0; i < kNotices; ++i) {
            const jboolean value = valueOf(i) ? JNI_TRUE : JNI_FALSE;
            if (i % 2 == 0) {
                Java_com_velquar_game_AppodealCallbacks_nativeUpdateAdAvailable(nullptr, nullptr, value);
            } else {
                Java_com_velquar_game_AppodealCallbacks_nativeValidateAdAvailable(nullptr, nullptr, value);
            }
        }
        sent = true;
    });
    // The game thread meanwhile: touches and frames, as a player's.
    int frames = 0;
    while (!sent.load() || frames < 4) {
        if (frames % 3 == 0) tap({240, 300});
        step();
        ++frames;
    }
    plugin.join();
    step();  // the boundary after the last notice

    const std::thread::id game = std::this_thread::get_id();
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(kNotices));
    for (int i = 0; i < kNotices; ++i) {
        const vq::HostNotice kind = i % 2 == 0 ? vq::HostNotice::AdsAvailable : vq::HostNotice::AdsValidate;
        EXPECT_EQ(taken[i], std::make_pair(kind, valueOf(i))) << "notice " << i;
        EXPECT_EQ(where[i], game) << "notice " << i << " acted on the plug-in's thread";
    }
    EXPECT_EQ(isAdsAvailable, valueOf(kNotices - 1));

    // Every line of the session log is one whole command, and every notice is there.
    std::istringstream log(vq::sessionLog().text());
    int notices = 0, touches = 0;
    for (std::string line; std::getline(log, line);) {
        if (line.rfind("host ads-available ", 0) == 0 || line.rfind("host ads-validate ", 0) == 0) {
            const std::string value = line.substr(line.rfind(' ') + 1);
            EXPECT_TRUE(value == "true" || value == "false") << line;
            ++notices;
        } else if (line.rfind("touch ", 0) == 0) {
            ++touches;
        } else {
            EXPECT_TRUE(line.empty() || line[0] == '#' || line.rfind("seed ", 0) == 0 || line.rfind("step ", 0) == 0)
                << "a torn line: " << line;
        }
    }
    EXPECT_EQ(notices, kNotices);
    EXPECT_GT(touches, 0);
}

// The video's answer from another thread waits for the boundary: the popup it closes is still
// open when the call returns, and closed after the next frame, which the session log names.
TEST_F(HostNoticeTest, ARewardedVideoAnsweredFromAnotherThreadActsAtTheNextBoundary) {
    ASSERT_NE(start(kTapping), nullptr);
    step(2);
    playToGameOver();
    askForVideo();
    const std::uint64_t boundary = vq::Director::instance().totalFrames();
    std::thread plugin([] { Java_com_velquar_game_AppActivity_nativeOnRewaredAdFinished(nullptr, nullptr, JNI_TRUE); });
    plugin.join();
    EXPECT_NE(scene->getGameOverPopup(), nullptr) << "acted on the plug-in's thread";
    EXPECT_TRUE(taken.empty());
    step();
    EXPECT_EQ(scene->getGameOverPopup(), nullptr) << "the reward continues the game";
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0], std::make_pair(vq::HostNotice::Rewarded, true));
    EXPECT_EQ(where[0], std::this_thread::get_id());
    // Taken before the frame counted itself: the log puts it at the boundary, one frame before
    // the end of that frame, where a replay gives it.
    const vq::SessionLog::Ending after{boundary + 1, 0};
    const std::string text = vq::sessionLog().text(&after);
    EXPECT_NE(text.find("host rewarded true\nstep 1\n# dump at frame"), std::string::npos) << text;
}

// On the game's own thread a notice acts at once, as the sim's host commands need.
TEST_F(HostNoticeTest, ANoticeOnTheGamesThreadActsAtOnce) {
    ASSERT_NE(start(kTapping), nullptr);
    step(2);
    playToGameOver();
    askForVideo();
    Java_com_velquar_game_AppActivity_nativeOnRewaredAdFinished(nullptr, nullptr, JNI_TRUE);
    EXPECT_EQ(scene->getGameOverPopup(), nullptr);
    ASSERT_EQ(taken.size(), 1u);
}

}  // namespace
