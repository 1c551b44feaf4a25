#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../core/game_fixture.h"
#include "settings_file.h"
#include "app/AppEntry.h"
#include "app/GameApplication.h"
#include "services/playgames/GameServices.h"
#include "vq/action.h"
#include "vq/label.h"
#include "vq/layout.h"
#include "vq/audio.h"
#include "vq/node.h"
#include "vq/scene.h"
#include "vq/store.h"
#include "vq/texture.h"

namespace {

// The class name of a scene's layout root, or "" for a scene without one.
std::string rootClass(vq::Scene* scene) {
    if (!scene || scene->children().empty()) return "";
    return scene->children()[0]->customClassName();
}

std::string wholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool hasResPath() {
    for (const auto& p : vq::FileUtils::instance().searchPaths()) {
        if (p.size() >= 4 && p.compare(p.size() - 4, 4, "res/") == 0) return true;
    }
    return false;
}

class ApplicationTest : public gametest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The built package: "res" under the build folder.
        vq::FileUtils::instance().setDefaultResourceRoot(VQ_TEST_BIN_DIR);
        vq::Director::instance().setTransitionHook([this](vq::Scene* to, float seconds) {
            events.push_back("transition " + std::to_string(seconds));
        });
        vq::Director::instance().setSceneHook([this](vq::Scene* scene) {
            events.push_back("scene " + rootClass(scene));
        });
    }
    void TearDown() override {
        vq::Director::instance().setTransitionHook({});
        vq::Director::instance().setSceneHook({});
        GameFixture::TearDown();
    }
    std::vector<std::string> events;
};

TEST_F(ApplicationTest, OneApplicationObjectForTheProcess) {
    vq::Application& app = velquarApplication();
    EXPECT_EQ(&app, &velquarApplication());
    EXPECT_NE(dynamic_cast<GameApplication*>(&app), nullptr);
}

TEST_F(ApplicationTest, SurfaceAttributesAreRequestedBeforeTheView) {
    vq::View::setSurfaceAttributes({5, 6, 5, 0, 16, 0});
    velquarApplication().initSurfaceAttributes();
    const vq::SurfaceAttributes a = vq::View::surfaceAttributes();
    EXPECT_EQ(std::vector<int>({a.red, a.green, a.blue, a.alpha, a.depth, a.stencil}),
              std::vector<int>({8, 8, 8, 8, 24, 8}));
}

TEST_F(ApplicationTest, StartUpRunsItsStepsInOrderAndTheEntrySceneFirstAndPlainly) {
    vq::Director& director = vq::Director::instance();
    director.setDisplayStats(true);
    director.setAnimationInterval(0.5);

    // Game services sign in (their first log line) after the view and the frame rate are set and
    // before "res" is searched or any scene exists.
    struct Snapshot {
        bool taken = false, design = false, stats = true, res = true, scene = true;
        double interval = 0;
    } atSignIn;
    vq::setLogHook([&](const std::string& line) {
        logLines.push_back(line);
        if (atSignIn.taken || line.rfind("GPS_CONNECTED", 0) != 0) return;
        atSignIn.taken = true;
        atSignIn.design = director.view() &&
                          director.view()->designResolution() == vq::Size(480, 800);
        atSignIn.stats = director.displayStats();
        atSignIn.interval = director.animationInterval();
        atSignIn.res = hasResPath();
        atSignIn.scene = director.runningScene() != nullptr || !events.empty();
    });

    EXPECT_TRUE(platform->launch(velquarApplication()));

    ASSERT_TRUE(atSignIn.taken) << "game services were not started";
    EXPECT_TRUE(atSignIn.design);
    EXPECT_FALSE(atSignIn.stats);
    EXPECT_EQ(atSignIn.interval, static_cast<double>(1.0f / 60));
    EXPECT_FALSE(atSignIn.res);
    EXPECT_FALSE(atSignIn.scene);

    // "res" comes after the engine's defaults.
    const auto paths = vq::FileUtils::instance().searchPaths();
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(paths.front(), std::string(VQ_TEST_BIN_DIR) + "/");
    EXPECT_EQ(paths.back().substr(paths.back().size() - 4), "res/");
    EXPECT_TRUE(vq::FileUtils::instance().exists("EntryScene.csb"));

    // The entry scene is the first scene, with no fade.
    platform->stepFrames(1);
    ASSERT_FALSE(events.empty());
    auto firstScene = std::find_if(events.begin(), events.end(),
                                   [](const std::string& e) { return e.rfind("scene", 0) == 0; });
    ASSERT_NE(firstScene, events.end());
    EXPECT_EQ(*firstScene, "scene EntryScene");
    for (auto it = events.begin(); it != firstScene; ++it) EXPECT_EQ(*it, "transition 0.000000");
}

TEST_F(ApplicationTest, HostViewIsKeptAndGetsTheDesignResolution) {
    // The phone's host supplies a view of its own size; no window is made and no title is set.
    auto hostView = std::make_unique<vq::HeadlessView>(vq::Size{1080, 2340});
    vq::View* supplied = hostView.get();
    vq::Director::instance().setView(std::move(hostView));

    ASSERT_TRUE(velquarApplication().didFinishLaunching());
    vq::View* view = vq::Director::instance().view();
    EXPECT_EQ(view, supplied);
    EXPECT_EQ(view->title(), "");
    EXPECT_EQ(view->designResolution(), vq::Size(480, 800));
    EXPECT_FLOAT_EQ(view->scale(), 1080.0f / 480);  // show-all: the smaller ratio
}

TEST_F(ApplicationTest, WithoutAViewThePlatformMakesTheWindow) {
    vq::Director::instance().setView(nullptr);
    ASSERT_TRUE(velquarApplication().didFinishLaunching());
    vq::View* view = vq::Director::instance().view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title(), "Velquar");
    EXPECT_EQ(view->frameSize(), vq::Size(480, 800));
    EXPECT_EQ(view->designResolution(), vq::Size(480, 800));
}

// The pictures of the first frame (the entry layout's and the main menu's, which replaces it at
// once) are read before the view is made where the desktop program finds them (its resource
// folder is the root): one rewritten on disk after that moment is not seen. Otherwise the launch
// and its first frames show and log exactly what they would without it.
TEST_F(ApplicationTest, TheFirstFramesPicturesAreReadBeforeTheViewAndTheStartIsAsWithout) {
    const std::string res = dir + "/res";
    std::filesystem::copy(VQ_TEST_RES_DIR, res, std::filesystem::copy_options::recursive);
    const std::string bgFile = res + "/" + std::string("bgMenu.png");
    const std::string bgBytes = wholeFile(bgFile);
    std::vector<std::string> pictures;
    for (const char* layout : {"EntryScene.csb", "MainMenu.csb"}) {
        vq::NodeDesc root;
        ASSERT_TRUE(vq::LayoutLoader::instance().parse(layout, wholeFile(res + "/" + layout), root));
        std::function<void(const vq::NodeDesc&)> collect = [&](const vq::NodeDesc& d) {
            for (const std::string* p : {&d.picture, &d.pressedPicture})
                if (!p->empty()) pictures.push_back(*p);
            for (const auto& child : d.children) collect(child);
        };
        collect(root);
    }
    ASSERT_NE(std::find(pictures.begin(), pictures.end(), std::string("bgMenu.png")), pictures.end());

    struct Start {
        std::vector<std::string> log;
        std::map<std::string, std::vector<std::uint8_t>> pixels;
    } starts[2];
    for (const bool prefetched : {false, true}) {
        SCOPED_TRACE(prefetched ? "prefetched" : "without");
        vq::Director::instance().reset();
        vq::Director::instance().setView(std::make_unique<vq::HeadlessView>(vq::Size{480, 800}));
        vq::TextureCache::instance().clear();
        vq::FileUtils::instance().reset();
        vq::FileUtils::instance().setDefaultResourceRoot(res);
        vq::FileUtils::instance().setWritablePath(dir);
        logLines.clear();
        if (prefetched) {
            velquarApplication().prefetchFirstFrame();
            std::ofstream(bgFile, std::ios::binary | std::ios::trunc) << "rewritten: no longer a picture";
        }
        velquarApplication().initSurfaceAttributes();
        ASSERT_TRUE(velquarApplication().didFinishLaunching());
        platform->stepFrames(2);
        EXPECT_EQ(rootClass(vq::Director::instance().runningScene()), "MainMenu");
        std::ofstream(bgFile, std::ios::binary | std::ios::trunc) << bgBytes;
        for (const std::string& name : pictures) {
            vq::Texture* t = vq::TextureCache::instance().find(name);
            ASSERT_NE(t, nullptr) << name;
            EXPECT_FALSE(t->isPlaceholder()) << name;
            starts[prefetched].pixels[name].assign(t->pixels(), t->pixels() + t->stride() * t->height());
        }
        for (const std::string& line : logLines)
            if (line.rfind("GPS_", 0) != 0) starts[prefetched].log.push_back(line);  // sign-in is another thread's
    }
    EXPECT_EQ(starts[1].pixels, starts[0].pixels);
    EXPECT_EQ(starts[1].log, starts[0].log);
    vq::TextureCache::instance().clear();
}

// The game names its data folder itself, before any host asks for it; the folder, its lock and a
// settings file stored by an earlier version are where they always were.
TEST_F(ApplicationTest, TheDataFolderIsVelquarsAndASettingsFileStoredThereIsFound) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    ::setenv("XDG_DATA_HOME", (dir + "/xdg").c_str(), 1);
    vq::FileUtils& files = vq::FileUtils::instance();
    files.reset();  // no override: the default folder, as the desktop program starts
    files.setDefaultResourceRoot(VQ_TEST_BIN_DIR);
    vq::SettingsStore::instance().close();
    const std::string folder = dir + "/xdg/velquar/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "settings.vqs", std::ios::binary)
        << testsupport::withChecksum("velquar-settings 1\nint KEY_HIGHEST_SCORE 77\n");

    EXPECT_EQ(files.writablePath(), folder);
    std::string why;
    EXPECT_TRUE(vq::lockDataFolder(files.writablePath(), why)) << why;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "velquar.lock"));
    ASSERT_TRUE(platform->launch(velquarApplication()));
    EXPECT_EQ(LocalDataSaveManager::getInstance()->getHighscore(), 77);
    EXPECT_EQ(vq::SettingsStore::instance().path(), folder + "settings.vqs");

    if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
}

// A knife-throw-like move of 0.6 s (36 frames): 12 frames in, the application goes to the
// background for what would be 300 frames, then comes back.
// The menu's trophy opens the game services' leaderboard screen: readable (every label drawn in
// the game's font), the player's best per leaderboard, closed by a tap or by the back key, which
// goes no further (the menu would end the application).
TEST_F(ApplicationTest, TheTrophyOpensAReadableLeaderboardScreenThatATapOrTheBackKeyCloses) {
    vq::Director& director = vq::Director::instance();
    ASSERT_TRUE(platform->launch(velquarApplication()));
    platform->stepFrames(2);
    ASSERT_EQ(rootClass(director.runningScene()), "MainMenu");
    playgames::GameServices::submitScore("HIGH_SCORE", 12);
    vq::Node* trophy = director.runningScene()->children()[0]->childByName("btnLeaderoard");
    ASSERT_NE(trophy, nullptr);
    const vq::Rect box = trophy->boundingBox();
    const vq::Vec2 at = trophy->parent()->convertToWorldSpace(
        {box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2});
    auto openScreen = [&]() -> vq::Node* {
        platform->touch(vq::TouchPhase::Began, at);
        platform->touch(vq::TouchPhase::Ended, at);
        playgames::GameServices::waitIdle();
        platform->stepFrames(1);
        return director.runningScene()->childByName(playgames::GameServices::kOverlayName);
    };

    vq::Node* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    auto label = [&](const char* name) {
        vq::Node* panel = screen->childByName("panel");
        return panel ? dynamic_cast<vq::Label*>(panel->childByName(name)) : nullptr;
    };
    for (const char* name : {"title", "list", "hint"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(label(name), nullptr);
        EXPECT_NE(label(name)->texture(), nullptr) << "drawn";
    }
    EXPECT_EQ(label("title")->text(), "Leaderboards");
    EXPECT_EQ(label("list")->text(), "Fruit cut in all games   12");
    EXPECT_EQ(countLog("label:"), 0);

    platform->key(vq::KeyCode::Back);
    EXPECT_EQ(director.runningScene()->childByName(playgames::GameServices::kOverlayName), nullptr);
    EXPECT_FALSE(director.isEnding());

    ASSERT_NE(openScreen(), nullptr);
    platform->touch(vq::TouchPhase::Began, {240, 400});
    platform->touch(vq::TouchPhase::Ended, {240, 400});
    EXPECT_EQ(director.runningScene()->childByName(playgames::GameServices::kOverlayName), nullptr);
    EXPECT_EQ(rootClass(director.runningScene()), "MainMenu");
    platform->key(vq::KeyCode::Back);  // with the screen gone the menu hears it again
    EXPECT_TRUE(director.isEnding());

    // Any label made in code without a font is drawn too.
    vq::Label* plain = vq::Label::create("12", "", 24);
    ASSERT_NE(plain, nullptr);
    director.runningScene()->addChild(plain);
    platform->stepFrames(1);
    EXPECT_NE(plain->texture(), nullptr);
    playgames::GameServices::reset();
}

TEST_F(ApplicationTest, BackgroundFreezesTheGameAndForegroundResumesItExactly) {
    vq::Application& app = velquarApplication();
    vq::Director& director = vq::Director::instance();
    vq::Scene* scene = vq::Scene::create();
    director.runWithScene(scene);
    platform->stepFrames(1);

    vq::Node* knife = vq::Node::create();
    scene->addChild(knife);
    knife->runAction(vq::MoveTo::create(0.6f, {0, 600}));

    int writes = 0;
    vq::SettingsStore::instance().setWriteHook(
        [&](const std::string&, const std::string&) { ++writes; });
    auto* recorder = dynamic_cast<vq::RecordingSoundPlayer*>(&vq::SoundPlayer::instance());
    ASSERT_NE(recorder, nullptr);
    recorder->clearRequests();

    platform->stepFrames(12);
    const vq::Vec2 before = knife->position();
    const auto frames = director.totalFrames();
    EXPECT_NEAR(before.y, 200, 0.01);

    platform->background(app);
    EXPECT_FALSE(director.isAnimating());
    platform->stepFrames(300);
    EXPECT_EQ(knife->position(), before);
    EXPECT_EQ(director.totalFrames(), frames);
    EXPECT_EQ(knife->numberOfRunningActions(), 1u);

    platform->foreground(app);
    EXPECT_TRUE(director.isAnimating());
    EXPECT_EQ(knife->position(), before);
    EXPECT_EQ(director.runningScene(), scene);
    EXPECT_EQ(scene->children().size(), 1u);  // no popup or anything else added

    // The remaining 24 frames finish the move, not a frame earlier or later.
    platform->stepFrames(1);
    EXPECT_NEAR(knife->position().y, 600.0 * 13 / 36, 0.01);
    platform->stepFrames(22);
    EXPECT_LT(knife->position().y, 600);
    platform->stepFrames(1);
    EXPECT_EQ(knife->position(), vq::Vec2(0, 600));
    EXPECT_EQ(knife->numberOfRunningActions(), 0u);

    vq::SettingsStore::instance().setWriteHook({});
    EXPECT_EQ(writes, 0);  // nothing saved
    for (const auto& r : recorder->requests()) {
        EXPECT_NE(r.kind, vq::RecordingSoundPlayer::Kind::StopAll);  // sounds left alone
    }
}

}  // namespace
