#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "screens/EntryScene.h"
#include "vq/event.h"
#include "vq/sprite.h"

namespace {

using screentest::MenuFixture;

class EntrySceneTest : public MenuFixture {};

TEST_F(EntrySceneTest, StartUpShowsTheMenuAtTheFirstFrameWithoutInputOrFade) {
    // The menu must show the stored setting: the entry scene binds the store before it enters.
    data().setGameSound(false);
    launch();
    // Nothing is entered before the first frame asks for it...
    step();
    EXPECT_EQ(scenes, (std::vector<std::string>{"EntryScene", "MainMenu"}));
    for (float seconds : fades) EXPECT_EQ(seconds, 0.0f);  // plain changes only
    MainMenu* menu = runningMenu();
    ASSERT_NE(menu, nullptr);
    // ...and the splash screen went, once, before the menu took over.
    EXPECT_EQ(countHostCalls("removeSplashScreen"), 1);
    const auto splash = std::find(journal.begin(), journal.end(), "host removeSplashScreen");
    const auto shown = std::find(journal.begin(), journal.end(), "scene MainMenu");
    EXPECT_LT(splash, shown);
    EXPECT_TRUE(VfxContainer::getInstance()->isParticlesLoaded());

    auto* picture = dynamic_cast<vq::Sprite*>(
        menu->childByName("btnSound")->childByName("sprSound"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->picture(), "soundOffSpr.png");

    // Nothing more happens by itself: no timer hands over to anything else.
    step(120);
    EXPECT_EQ(scenes.size(), 2u);
    EXPECT_EQ(runningMenu(), menu);
}

TEST_F(EntrySceneTest, SoundsArePreloadedSoTheMenusFirstClickIsHeard) {
    launch();
    step();
    MainMenu* menu = runningMenu();
    ASSERT_NE(menu, nullptr);
    tap(menu, "btnLeaderoard");
    EXPECT_EQ(clicks(), 1);
}

TEST_F(EntrySceneTest, BackKeyDoesNothingWhileTheEntrySceneIsUp) {
    launch();
    ASSERT_EQ(rootClass(vq::Director::instance().runningScene()), "EntryScene");
    platform->key(vq::KeyCode::Back);
    EXPECT_FALSE(vq::Director::instance().isEnding());
    step();
    EXPECT_NE(runningMenu(), nullptr);
}

TEST_F(EntrySceneTest, AnyLayoutBoundToTheClassWorks) {
    // Found before the package's own (the test folder comes first on the search path).
    writeFile("EntryScene.csb",
              R"({"format": "velquar-layout", "version": 1, "root": {"kind": "node", )"
              R"("name": "splash", "class": "EntryScene", "children": [)"
              R"({"kind": "label", "name": "whatever", "text": "Loading"}]}})");
    launch();
    step();
    EXPECT_EQ(scenes, (std::vector<std::string>{"EntryScene", "MainMenu"}));
    EXPECT_NE(runningMenu(), nullptr);
}

TEST_F(EntrySceneTest, MissingHostStillMovesOnToTheMenu) {
    host = std::make_unique<screentest::FakeHostJvm>(std::set<std::string>{});
    launch();
    step();
    EXPECT_GE(host->classLookups(VQ_HOST_CLASS_ACTIVITY), 1);  // the splash call was attempted
    EXPECT_EQ(countHostCalls("removeSplashScreen"), 0);
    EXPECT_NE(runningMenu(), nullptr);
}

TEST_F(EntrySceneTest, ClickOnTheEntrySceneDoesNothingNotEvenTheSound) {
    SoundManager::getInstance()->loadSounds();
    EntryScene* entry = EntryScene::create();
    ASSERT_NE(entry, nullptr);
    entry->onClick(entry);
    EXPECT_TRUE(plays.empty());
    EXPECT_TRUE(logLines.empty());
}

}  // namespace
