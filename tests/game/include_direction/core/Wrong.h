// A fixture for the include-direction check: core may not depend on screens.
#pragma once

#include "screens/MainMenu.h"
