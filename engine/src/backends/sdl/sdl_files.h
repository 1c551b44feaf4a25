// The SDL platform's file reader: every resource read through SDL's RWops (SDL_RWFromFile), which
// on a phone reads a relative name from the APK's assets through the asset manager, and a file
// elsewhere. SdlPlatform installs it for as long as it lives.
#pragma once

#include "vq/files.h"

namespace vq::detail {

const FileReader& sdlFileReader();

}  // namespace vq::detail
