// A fixture for the engine's include-direction check: actions come before the director, so this
// include is one the check must name.
#pragma once

#include "action/time_tolerance.h"
#include "director/runtime.h"
#include "vq/node.h"
