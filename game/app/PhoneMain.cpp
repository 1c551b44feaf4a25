// The phone's entry: SDL's Android port loads libvelquar.so and calls SDL_main on a thread of its
// own once the activity is up. Built on every platform, so that tests on a PC run it too.
#include <cstdlib>

#include "app/Startup.h"

extern "C" __attribute__((visibility("default"))) int SDL_main(int argc, char* argv[]);

int SDL_main(int /*argc*/, char* /*argv*/[]) {
    int rc = 1;
    {
        app::Startup startup(app::phoneOptions());
        if (!startup.failed()) rc = startup.run(nullptr);
    }
    // The game has ended (the back key on the main menu) or could not start. Android may keep the
    // process and call SDL_main again for the next launch, which would meet this run's director,
    // scenes and singletons: the process ends here instead, and the next launch starts a new one.
    // exit() does what the desktop program's return from main does.
    std::exit(rc);
}
