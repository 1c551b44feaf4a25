// The entry every platform (phone host, desktop, sim) calls to get the game's application object.
#pragma once

#include "vq/application.h"

// The one application object, made on the first call and kept until the process exits.
__attribute__((visibility("default"))) vq::Application& velquarApplication();
