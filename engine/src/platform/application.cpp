// The application object and the current platform: both process-wide, set by the program's
// main (or the library's loader on the phone), never owned here.
#include "vq/application.h"

#include "vq/log.h"
#include "vq/store.h"

namespace vq {

namespace {
Application* gApplication = nullptr;
Platform* gPlatform = nullptr;
}  // namespace

Application::Application() {
    if (gApplication) log("application: a second application object replaces the first");
    gApplication = this;
}

Application::~Application() {
    if (gApplication == this) gApplication = nullptr;
}

Application* Application::instance() { return gApplication; }

Platform* Platform::current() { return gPlatform; }

void Platform::setCurrent(Platform* platform) { gPlatform = platform; }

void Platform::sendToBackground(Application& app) {
    app.didEnterBackground();
    SettingsStore::instance().flush();
}

}  // namespace vq
