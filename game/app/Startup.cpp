#include "app/Startup.h"

#include <cerrno>
#include <cstring>
#include <random>

#include "app/AppEntry.h"
#include "vq/audio.h"
#include "vq/director.h"
#include "vq/files.h"
#include "vq/log.h"
#include "vq/random.h"
#include "vq/store.h"

namespace app {

StartOptions phoneOptions() {
    StartOptions options;
    vq::FileUtils& files = vq::FileUtils::instance();
    options.dataDir = vq::internalStoragePath();
    const std::string data = options.dataDir.empty() ? files.writablePath() : options.dataDir + "/";
    options.crashDir = data + "crashes";  // what the phone's host hands to setUpBreakpad
    options.window.fullscreen = true;
    options.window.orientations = "Portrait";
    return options;
}

Startup::Startup(const StartOptions& options) {
    // The thread that runs the frames is the game's: host notices from any other wait for it.
    vq::Director::instance().claimMainThread();

    seed_ = options.seedGiven ? options.seed : std::random_device{}();
    vq::randomSeed(seed_);  // also starts the session log the crash handler writes
    vq::log("desktop: seed %u", seed_);

    // The resource folder is the engine's default root, in place of the current folder, so that a
    // stray file of the same name where the program runs never shadows a resource.
    vq::FileUtils& files = vq::FileUtils::instance();
    files.setDefaultResourceRoot(options.resourceRoot);
    if (!options.dataDir.empty()) files.setWritablePath(options.dataDir);
    // One program at a time on a data folder: a second one would write over the first's store.
    if (std::string why; !vq::lockDataFolder(files.writablePath(), why)) {
        vq::log("velquar: %s", why.c_str());
        return;
    }
    vq::log("desktop: data folder %s", files.writablePath().c_str());
    if (!options.crashDir.empty() && !vq::FileUtils::createDirectories(options.crashDir)) {
        vq::log("desktop: %s: cannot create the crash folder (%s)", options.crashDir.c_str(), std::strerror(errno));
    }

    vq::installSoundPlayer(vq::createSdlSoundPlayer());
    platform_ = std::make_unique<vq::SdlPlatform>(options.window);
}

Startup::~Startup() {
    if (!platform_) return;
    vq::installSoundPlayer(nullptr);  // closes the audio device before SDL goes
    platform_.reset();
}

int Startup::run(vq::DesktopListener* listener) {
    if (!platform_) return 1;
    return platform_->run(velquarApplication(), listener);
}

}  // namespace app
