// The game-services listener's host messages through real JNI: the connection status becomes
// customMsg text, also when the plug-in delivers it on its own thread.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jvm_fixture.h"
#include "services/GamePlayServices.h"
#include "services/playgames/GameServices.h"
#include "temp_dir.h"
#include "vq/files.h"

namespace {

// Checks the listener end to end: a status handed to the listener, or reported by the sign-in at
// start-up, has to appear in the Java host's record of calls as one message. Tests share the
// plug-in and FileUtils singletons, so the fixture points the writable path at a fresh folder
// before a test and resets both afterwards.
class GamePlayServicesJniTest : public jnitest::JniTest {
protected:
    void SetUp() override {
        JniTest::SetUp();
        dir = tmp.path();
        ASSERT_FALSE(dir.empty()) << "no temporary folder";
        vq::FileUtils::instance().setWritablePath(dir);
    }
    void TearDown() override {
        // The plug-in is reset while the writable path still names the temporary folder; the
        // folder itself goes later, with the fixture's members.
        playgames::GameServices::reset();
        vq::FileUtils::instance().reset();
        JniTest::TearDown();
    }
    testsupport::TempDir tmp{"velquar-gps"};
    std::string dir;
};

TEST_F(GamePlayServicesJniTest, TheConnectionStatusBecomesAHostMessage) {
    const std::vector<std::pair<int, std::string>> cases = {
        {1000, "onConnectionStatusChanged: 1000"},
        {1001, "onConnectionStatusChanged: 1001"},
        {1002, "onConnectionStatusChanged: 1002"},
        {-3, "onConnectionStatusChanged: -3"},
        {0, "onConnectionStatusChanged: 0"},
    };
    for (const auto& [status, message] : cases) {
        SCOPED_TRACE(status);
        // Emptied per status, so the count of one below belongs to this status alone.
        jnitest::clearHostCalls();
        GamePlayServices::getInstance()->onConnectionStatusChanged(status);
        auto calls = jnitest::hostCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, "AppActivity.customMsg");
        EXPECT_EQ(calls[0].args, (std::vector<std::string>{message}));
    }
}

// Start-up signs in; the plug-in reports 1000 on its own thread, which reaches the host.
TEST_F(GamePlayServicesJniTest, SignInAtStartUpMessagesTheHostFromThePluginsThread) {
    GamePlayServices::getInstance()->initilize();
    // The report comes from another thread; read without this wait, the record could still be
    // empty.
    playgames::GameServices::waitIdle();
    auto calls = jnitest::hostCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"onConnectionStatusChanged: 1000"}));
    EXPECT_EQ(calls[0].thread, "playgames");
}

}  // namespace
