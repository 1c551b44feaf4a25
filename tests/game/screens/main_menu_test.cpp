/*
 * Drives the main menu on the headless platform and checks what its buttons, the back key and the
 * two selector events do. A test starts the menu with runMenu, presses a button by name through
 * tap or openSelector, then reads the outcome from shared state: the game type, the stored sound
 * setting, the running scene and the fixture's records of sounds, fades and scenes. Those records
 * pile up, so a test that needs a count starts from emptied ones. The play buttons come first,
 * then the dead buttons under an open selector, sound, leaderboard, preloading, the back key and
 * the way into the game.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EventUtils.h"
#include "core/Events.h"
#include "menu_fixture.h"
#include "services/GamePlayServices.h"
#include "vq/sprite.h"
#include "vq/texture.h"

namespace {

using screentest::MenuFixture;

class MainMenuTest : public MenuFixture {
protected:
    // Returns text even when the button or its sprite is missing, so a broken layout shows up as a
    // readable mismatch instead of a null dereference.
    std::string soundPicture(MainMenu* menu) {
        vq::Node* button = menu->childByName("btnSound");
        auto* sprite =
            button ? dynamic_cast<vq::Sprite*>(button->childByName("sprSound")) : nullptr;
        return sprite ? sprite->picture() : "<no sprSound>";
    }
};

TEST_F(MainMenuTest, PlayButtonsSetTheGameTypeAndOpenTheSelectorAboveTheMenu) {
    struct Case {
        const char* button;
        int gameType;
    };
    for (const Case& c : {Case{"btnPlayTap", 0}, Case{"btnPlayWave", 1}}) {
        SCOPED_TRACE(c.button);
        // Starts from the opposite type, so the check below passes only if the press wrote the
        // value: for btnPlayTap it goes from 1 to 0, for btnPlayWave from 0 to 1.
        Marvok::Config::gameType = 1 - c.gameType;
        MainMenu* menu = runMenu();
        ASSERT_NE(menu, nullptr);
        tap(menu, c.button);
        EXPECT_EQ(clicks(), 1);
        EXPECT_EQ(Marvok::Config::gameType, c.gameType);
        ASSERT_NE(menu->knifeSelector(), nullptr);
        EXPECT_EQ(menu->knifeSelector()->parent(), menu);
        EXPECT_EQ(menu->knifeSelector()->zOrder(), 5);
        // knifeSelector() is the container node; selectorOf looks for the screen itself as its
        // first child.
        EXPECT_NE(selectorOf(menu), nullptr);
        // The second pass expects exactly one click too, so the first pass's sound must go.
        plays.clear();
    }
}

TEST_F(MainMenuTest, ClosingTheSelectorOpensTheMenuAgainAndKeepsTheLastGameType) {
    MainMenu* menu = runMenu();
    openSelector(menu, "btnPlayTap");
    vq::Node* overlay = menu->knifeSelector();
    core::EventUtils::dispatchEvent(Events::ON_KNIFE_SELECTOR_CLOSED);
    EXPECT_EQ(menu->knifeSelector(), nullptr);
    // The old pointer is compared by address and not dereferenced, since the node may no longer
    // exist after the close.
    EXPECT_EQ(std::count(menu->children().begin(), menu->children().end(), overlay), 0);
    EXPECT_EQ(Marvok::Config::gameType, 0);

    tap(menu, "btnPlayWave");
    EXPECT_EQ(clicks(), 1);  // the buttons answer again
    EXPECT_EQ(Marvok::Config::gameType, 1);
    ASSERT_NE(menu->knifeSelector(), nullptr);

    // A second close with nothing open changes nothing.
    core::EventUtils::dispatchEvent(Events::ON_KNIFE_SELECTOR_CLOSED);
    // Counted after the first close, so the comparison covers the repeated event alone.
    const auto children = menu->children().size();
    core::EventUtils::dispatchEvent(Events::ON_KNIFE_SELECTOR_CLOSED);
    EXPECT_EQ(menu->children().size(), children);
    EXPECT_EQ(menu->knifeSelector(), nullptr);
}

TEST_F(MainMenuTest, EveryMenuButtonIsSilentAndDeadWhileTheSelectorIsOpen) {
    // The same preparation as in the leaderboard test, where the press does bring up the overlay;
    // its absence here is then due to the dead button.
    GamePlayServices::getInstance()->initilize();
    MainMenu* menu = runMenu();
    // Opened through btnPlayWave so that the type is 1: a btnPlayTap that still answered would
    // turn it to 0.
    KnifeSelector* selector = openSelector(menu, "btnPlayWave");
    ASSERT_NE(selector, nullptr);
    vq::Node* overlay = menu->knifeSelector();
    const bool soundOn = data().isGameSoundOn();

    for (const char* button : {"btnPlayTap", "btnPlayWave", "btnSound", "btnLeaderoard"}) {
        tap(menu, button);
    }
    // Lets pending service work finish and gives it a frame to show, otherwise a late overlay
    // would be missed.
    playgames::GameServices::waitIdle();
    step();
    EXPECT_EQ(clicks(), 0);
    EXPECT_EQ(Marvok::Config::gameType, 1);           // the tap button did not run
    EXPECT_EQ(menu->knifeSelector(), overlay);        // no second selector
    EXPECT_EQ(data().isGameSoundOn(), soundOn);       // the sound button did not run
    EXPECT_EQ(soundPicture(menu), "soundOnSpr.png");
    EXPECT_EQ(vq::Director::instance().runningScene()->childByName(
                  playgames::GameServices::kOverlayName),
              nullptr);                               // nor did the leaderboard button
}

// A finger put down on a menu button while the selector is open and lifted after a second
// finger closed it: the press began on a dead button and does nothing when it ends.
TEST_F(MainMenuTest, APressThatBeganUnderTheOpenSelectorDoesNothingWhenItEnds) {
    MainMenu* menu = runMenu();
    KnifeSelector* selector = openSelector(menu, "btnPlayTap");
    ASSERT_NE(selector, nullptr);
    const bool soundOn = data().isGameSoundOn();
    // Both positions are taken while the selector is open, because its close button cannot be
    // looked up once it is gone.
    const vq::Vec2 sound = centreOf(find(menu, "btnSound"));
    const vq::Vec2 close = centreOf(find(selector, "btnClose"));
    // The last argument tells the fingers apart: finger 0 stays down on the sound button while
    // finger 1 presses and releases close.
    platform->touch(vq::TouchPhase::Began, sound, 0);
    platform->touch(vq::TouchPhase::Began, close, 1);
    platform->touch(vq::TouchPhase::Ended, close, 1);
    ASSERT_EQ(menu->knifeSelector(), nullptr);
    step();
    // Forgets what the close press played, so the count below belongs to finger 0 alone.
    plays.clear();
    platform->touch(vq::TouchPhase::Ended, sound, 0);
    step();
    EXPECT_EQ(data().isGameSoundOn(), soundOn);
    EXPECT_EQ(soundPicture(menu), "soundOnSpr.png");
    EXPECT_EQ(clicks(), 0);

    // The next press on the same button is an ordinary one.
    tap(menu, "btnSound");
    EXPECT_EQ(data().isGameSoundOn(), !soundOn);
}

TEST_F(MainMenuTest, SoundButtonSwapsThePictureAndStoresTheSettingOnIsSilentOffClicks) {
    data().setGameSound(true);
    MainMenu* menu = runMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(soundPicture(menu), "soundOnSpr.png");

    // Switching off: the click is played under the old setting.
    tap(menu, "btnSound");
    EXPECT_EQ(clicks(), 1);
    EXPECT_FALSE(data().isGameSoundOn());
    EXPECT_FALSE(data().isLocalSoundOn());
    EXPECT_EQ(soundPicture(menu), "soundOffSpr.png");

    // Switching on: silent.
    plays.clear();
    tap(menu, "btnSound");
    EXPECT_EQ(clicks(), 0);
    EXPECT_TRUE(data().isGameSoundOn());
    EXPECT_EQ(soundPicture(menu), "soundOnSpr.png");
}

TEST_F(MainMenuTest, SoundPictureShowsTheStoredSettingOnEveryEntry) {
    // Off, on, off covers a change in both directions between menus. runMenu calls init() on the
    // data manager after the write, so the value has to survive that as well.
    for (bool on : {false, true, false}) {
        // E.g. changed in the pause popup since the last menu.
        data().setGameSound(on);
        MainMenu* menu = runMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(soundPicture(menu), on ? "soundOnSpr.png" : "soundOffSpr.png");
    }
}

TEST_F(MainMenuTest, LeaderboardButtonOpensTheGameServicesLeaderboards) {
    GamePlayServices::getInstance()->initilize();
    MainMenu* menu = runMenu();
    ASSERT_NE(menu, nullptr);
    tap(menu, "btnLeaderoard");
    EXPECT_EQ(clicks(), 1);
    playgames::GameServices::waitIdle();
    step();
    EXPECT_NE(vq::Director::instance().runningScene()->childByName(
                  playgames::GameServices::kOverlayName),
              nullptr);
}

TEST_F(MainMenuTest, EnteringPreloadsTheFiveKnives) {
    // With an empty cache, a knife found below must have been loaded during runMenu.
    vq::TextureCache::instance().clear();
    runMenu();
    for (const char* knife : {"normalKnife.png", "kitchKnife.png", "millitaryKnife.png",
                              "professionalKnife.png", "curveKnife.png"}) {
        EXPECT_NE(vq::TextureCache::instance().find(knife), nullptr) << knife;
    }
    EXPECT_EQ(countLog("texture:"), 0);
}

// The parameter says whether the knife selector is open when the key arrives.
class MainMenuBackKeyTest : public MenuFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(MainMenuBackKeyTest, BackKeyEndsTheApplicationAlsoWithTheSelectorOpen) {
    MainMenu* menu = runMenu();
    ASSERT_NE(menu, nullptr);
    if (GetParam()) {
        // openSelector also empties the sound record, so the final check sees no click from the
        // play button.
        ASSERT_NE(openSelector(menu), nullptr);
    }
    EXPECT_FALSE(vq::Director::instance().isEnding());
    platform->key(vq::KeyCode::Enter);  // any other key: nothing
    EXPECT_FALSE(vq::Director::instance().isEnding());
    platform->key(vq::KeyCode::Back);
    EXPECT_TRUE(vq::Director::instance().isEnding());
    EXPECT_TRUE(plays.empty());
}

INSTANTIATE_TEST_SUITE_P(SelectorOpen, MainMenuBackKeyTest, ::testing::Bool());

TEST_F(MainMenuTest, KnifeSelectedFadesToANewGameplaySceneInEightTenths) {
    MainMenu* menu = runMenu();
    openSelector(menu, "btnPlayWave");
    scenes.clear();
    fades.clear();
    // Posted directly, so the test depends on the menu's listener and not on how a knife is
    // picked.
    core::EventUtils::dispatchEvent(Events::ON_KNIFE_SELECTED);
    step();
    EXPECT_EQ(fades, (std::vector<float>{0.8f}));
    // The menu and its selector stay on show while the fade runs, then go together.
    step(47);
    // 0.8 s is 48 frames of 1/60 s. The single step above and these 47 make 48 with no new scene
    // recorded yet; two more, 50 in all, bring it in.
    EXPECT_TRUE(scenes.empty());
    step(2);
    EXPECT_EQ(scenes, (std::vector<std::string>{"GamePlayScene"}));
    EXPECT_EQ(Marvok::Config::gameType, 1);  // kept for the gameplay scene
}

}  // namespace
