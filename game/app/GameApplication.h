// The application object: the engine starts the game through it and tells it when the
// application goes to the background and comes back. Exactly one exists (see AppEntry.h).
#pragma once

#include "vq/application.h"

class GameApplication : public vq::Application {
public:
    GameApplication() = default;
    ~GameApplication() override = default;

    // The first frame's pictures start decoding while the platform opens its window.
    void prefetchFirstFrame() override;
    // Surface attributes: 8 bits each for red, green, blue and alpha, depth 24, stencil 8.
    void initSurfaceAttributes() override;
    // View, 480 x 800 show-all, no frame statistics, 60 frames a second, game services, "res"
    // on the search path, then the entry scene as the first scene. True, unless there is no view
    // and the platform cannot make one (logged): then the game cannot start at all.
    bool didFinishLaunching() override;
    // Stops the frame loop and nothing else: the game in progress is frozen where it stands.
    void didEnterBackground() override;
    // Restarts the frame loop and nothing else: no pause popup, no reset.
    void willEnterForeground() override;
};
