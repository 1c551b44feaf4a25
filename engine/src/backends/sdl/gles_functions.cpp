/*
 * Expands the header's function list into one lookup per name and stops at the first one SDL
 * cannot find, so the members after it keep the values they had.
 */
#include "backends/sdl/gles_functions.h"

#include <SDL.h>

#include "vq/log.h"

namespace vq::detail {

bool GlesFunctions::load() {
#define VQ_GLES_LOAD(type, name)                                            \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));            \
    if (!name) {                                                            \
        log("render: the GL ES driver has no %s", #name);                   \
        return false;                                                       \
    }
    VQ_GLES_FUNCTIONS(VQ_GLES_LOAD)
#undef VQ_GLES_LOAD
    return true;
}

}  // namespace vq::detail
