/*
 * Uploads a picture's pixels to a static SDL texture with blending on, and tells the software
 * renderer from the others.
 */
#include "backends/sdl/sdl_textures.h"

#include "vq/log.h"

namespace vq::detail {

bool isSoftwareRenderer(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    // A failed query gives false, so SdlTextures then chooses OneColour::OneTexel.
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SDL_Texture* SdlTextureBackend::upload(const Texture& texture, const CopyPixels& pixels) const {
    SDL_Texture* t =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, pixels.width(), pixels.height());
    if (!t) {
        log("render: %s: cannot upload (%s)", texture.name().c_str(), SDL_GetError());
        return nullptr;
    }
    // SDL takes the pitch in bytes from one row's start to the next.
    SDL_UpdateTexture(t, nullptr, pixels.pixels(), static_cast<int>(pixels.stride()));
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Rotated and scaled sprites look ragged with nearest sampling.
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

}  // namespace vq::detail
