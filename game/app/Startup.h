// The game's one start-up in a window. The desktop program's main and the phone's SDL_main
// (PhoneMain.cpp) both come through here, so the window tests on a PC run what a phone runs:
// the game's thread claimed, the seed, where resources and stored data are, the crash folder,
// the sound player, the SDL platform (RWops for every resource read), then the application's
// launch and the frame loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vq/desktop.h"

namespace app {

struct StartOptions {
    // The host picks the seed; without one, a random one. Logged ("desktop: seed N"), so that any
    // session can be replayed.
    bool seedGiven = false;
    std::uint32_t seed = 0;
    // The package's resource folder. "": resource names stay relative, which SDL's RWops read
    // from the current folder, and on a phone from the APK's assets.
    std::string resourceRoot;
    // The folder for stored data; "" keeps FileUtils' default. Locked for this process.
    std::string dataDir;
    // Made at start-up when not empty, so that the crash handler's first dump has its folder.
    std::string crashDir;
    vq::DesktopOptions window;
};

// What SDL_main starts with: the resources as asset names (no root), the writable folder and
// "<it>/crashes" from the app's internal storage (SDL_AndroidGetInternalStoragePath; off a phone
// FileUtils' default data folder), the whole screen, portrait only.
StartOptions phoneOptions();

class Startup {
public:
    // Does everything up to the launch; failed() tells whether it went through (one log line
    // says why not).
    explicit Startup(const StartOptions& options);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    bool failed() const { return !platform_; }
    std::uint32_t seed() const { return seed_; }
    vq::SdlPlatform& platform() { return *platform_; }

    // Launches the application and runs its frames until the game ends or the window closes;
    // the process's exit code (SdlPlatform::run). `listener` may be null.
    int run(vq::DesktopListener* listener);

private:
    std::uint32_t seed_ = 0;
    std::unique_ptr<vq::SdlPlatform> platform_;
};

}  // namespace app
