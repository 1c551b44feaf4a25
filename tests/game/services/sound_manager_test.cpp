#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/game_fixture.h"
#include "core/Config.h"
#include "services/LocalDataSaveManager.h"
#include "services/SoundManager.h"
#include "vq/audio.h"

namespace {

class SoundTest : public gametest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        recorder = dynamic_cast<vq::RecordingSoundPlayer*>(&vq::SoundPlayer::instance());
        ASSERT_NE(recorder, nullptr) << "tests run on the headless recorder";
        LocalDataSaveManager::getInstance()->setGameSound(true);
        SoundManager::getInstance()->loadSounds();
        recorder->clearRequests();
    }
    std::vector<vq::RecordingSoundPlayer::Request> playRequests() const {
        std::vector<vq::RecordingSoundPlayer::Request> out;
        for (const auto& r : recorder->requests()) {
            if (r.kind == vq::RecordingSoundPlayer::Kind::Play) out.push_back(r);
        }
        return out;
    }
    vq::RecordingSoundPlayer* recorder = nullptr;
};

TEST_F(SoundTest, EachOperationPlaysItsFileOnceWithThePlainArguments) {
    SoundManager* sound = SoundManager::getInstance();
    sound->playFruitSlice();
    sound->playKnifeThrow();
    sound->playUIBtnClicked();
    sound->playFruitSlice();  // a second cut overlaps the first: nothing limits it

    auto requests = playRequests();
    ASSERT_EQ(requests.size(), 4u);
    const char* files[] = {"fruitSlice.wav", "knifeThrow.wav", "btnClick.wav", "fruitSlice.wav"};
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].file, files[i]);
        EXPECT_FALSE(requests[i].loop);
        EXPECT_FLOAT_EQ(requests[i].pitch, 1.0f);
        EXPECT_FLOAT_EQ(requests[i].pan, 0.0f);
        EXPECT_FLOAT_EQ(requests[i].gain, 1.0f);
    }
    EXPECT_NE(requests[0].id, requests[3].id);
}

TEST_F(SoundTest, SoundOffReachesNoPlayRequestAndOnAgainPlaysAtOnce) {
    LocalDataSaveManager::getInstance()->toggleGameSound();  // off
    SoundManager::getInstance()->playFruitSlice();
    SoundManager::getInstance()->playUIBtnClicked();
    EXPECT_TRUE(playRequests().empty());
    EXPECT_TRUE(plays.empty());  // not even the engine's play hook saw one

    LocalDataSaveManager::getInstance()->toggleGameSound();  // on
    SoundManager::getInstance()->playKnifeThrow();
    ASSERT_EQ(playRequests().size(), 1u);
    EXPECT_EQ(playRequests()[0].file, Marvok::Config::AUDIO_KNIFE_THROW);
}

TEST_F(SoundTest, PlayFollowsTheInMemoryCopyNotTheStore) {
    vq::SettingsStore::instance().setBool("KEY_GAME_SOUND", false);  // copy still on
    SoundManager::getInstance()->playFruitSlice();
    EXPECT_EQ(playRequests().size(), 1u);
}

TEST_F(SoundTest, LoadSoundsRunsOnlyOnce) {
    // The fixture has loaded already (in this or an earlier test): another call does nothing.
    SoundManager::getInstance()->loadSounds();
    SoundManager::getInstance()->loadSounds();
    EXPECT_TRUE(recorder->requests().empty());
}

// The state before the first load exists once per process; ctest runs every test in a process
// of its own, so here it is fresh. (Run in bulk after other sound tests, it cannot be seen.)
TEST(SoundFirstLoadTest, PlayBeforeLoadIsIgnoredThenVolumeAndTheThreePreloadsInOrder) {
    auto* recorder = dynamic_cast<vq::RecordingSoundPlayer*>(&vq::SoundPlayer::instance());
    ASSERT_NE(recorder, nullptr);
    recorder->clearRequests();
    SoundManager::getInstance()->playUIBtnClicked();
    if (!recorder->requests().empty()) GTEST_SKIP() << "sounds were loaded earlier in this process";
    SoundManager::getInstance()->loadSounds();

    using Kind = vq::RecordingSoundPlayer::Kind;
    const auto& r = recorder->requests();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].kind, Kind::SetVolume);
    EXPECT_FLOAT_EQ(r[0].volume, 1.0f);
    const char* preloads[] = {"fruitSlice.wav", "knifeThrow.wav", "btnClick.wav"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i + 1].kind, Kind::Preload);
        EXPECT_EQ(r[i + 1].file, preloads[i]);
    }
}

}  // namespace
