#include "backends/sdl/sdl_textures.h"

#include "vq/log.h"

namespace vq::detail {

SDL_Texture* SdlTextureBackend::upload(const Texture& texture) const {
    SDL_Texture* t =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, texture.width(), texture.height());
    if (!t) {
        log("render: %s: cannot upload (%s)", texture.name().c_str(), SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, texture.pixels(), static_cast<int>(texture.stride()));
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Rotated and scaled sprites look ragged with nearest sampling.
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

}  // namespace vq::detail
