// The SDL textures of vq::Textures for one SDL_Renderer (see gpu_textures.h for their lifetime).
#pragma once

#include <SDL.h>

#include "backends/sdl/gpu_textures.h"

namespace vq::detail {

// Uploads with blending and linear sampling.
struct SdlTextureBackend {
    using Handle = SDL_Texture*;
    SDL_Renderer* renderer;
    SDL_Texture* upload(const Texture& texture) const;
    void destroy(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

class SdlTextures : public GpuTextures<SdlTextureBackend> {
public:
    SdlTextures(SDL_Renderer* renderer, PixelUse use) : GpuTextures(SdlTextureBackend{renderer}, use) {}
};

}  // namespace vq::detail
