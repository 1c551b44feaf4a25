#include "app/GameApplication.h"

#include <memory>

#include "app/AppEntry.h"
#include "core/Config.h"
#include "screens/EntryScene.h"
#include "screens/InGamePopups.h"
#include "services/GamePlayServices.h"
#include "vq/director.h"
#include "vq/files.h"
#include "vq/label.h"
#include "vq/log.h"
#include "vq/session_log.h"
#include "vq/view.h"

namespace {

constexpr const char* kApplicationName = "velquar";
constexpr const char* kWindowTitle = "Velquar";
constexpr vq::Size kDesignSize{480, 800};     // portrait, shown whole (show-all)
constexpr float kFrameInterval = 1.0f / 60;  // 0.016666668 as a float

// The owner of the one application object; destroyed only at process exit.
std::unique_ptr<GameApplication> application;

// The game's name on disk: its data folder (<data home>/velquar/) and that folder's lock. Handed
// over while the library loads, because the hosts take the data folder before they ask for the
// application.
[[maybe_unused]] const bool named = [] {
    vq::FileUtils::instance().setApplicationName(kApplicationName);
    return true;
}();

}  // namespace

vq::Application& velquarApplication() {
    if (!application) application = std::make_unique<GameApplication>();
    return *application;
}

void GameApplication::prefetchFirstFrame() { EntryScene::prefetchFirstFrame(); }

void GameApplication::initSurfaceAttributes() {
    vq::SurfaceAttributes attrs;
    attrs.red = 8;
    attrs.green = 8;
    attrs.blue = 8;
    attrs.alpha = 8;
    attrs.depth = 24;
    attrs.stencil = 8;
    vq::View::setSurfaceAttributes(attrs);
}

bool GameApplication::didFinishLaunching() {
    vq::Director& director = vq::Director::instance();
    // The phone's host hands over its view; only platforms that open their own window get here
    // without one.
    if (!director.view()) {
        vq::Platform* platform = vq::Platform::current();
        if (platform) {
            director.setView(platform->createView(kWindowTitle, vq::Rect{vq::Vec2{}, kDesignSize}, 1.0f));
        }
        if (!director.view()) {
            vq::log("app: no view and no platform to make one; cannot start");
            return false;
        }
    }
    director.view()->setDesignResolution(kDesignSize, vq::ResolutionPolicy::ShowAll);
    director.setDisplayStats(false);
    director.setAnimationInterval(kFrameInterval);

    // Before any scene exists: sign-in runs while the entry scene loads.
    GamePlayServices::getInstance()->initilize();

    // After the engine's defaults, not in front of them.
    vq::FileUtils::instance().addSearchPath("res");
    vq::Label::setDefaultFont(Marvok::Config::DEFAULT_FONT);

    screens::installInGamePopups();
    director.runWithScene(EntryScene::createScene());
    return true;
}

void GameApplication::didEnterBackground() {
    vq::sessionLog().background();
    vq::Director::instance().stopAnimation();
}

void GameApplication::willEnterForeground() {
    vq::sessionLog().foreground();
    vq::Director::instance().startAnimation();
}
