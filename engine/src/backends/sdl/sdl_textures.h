// The SDL textures of vq::Textures for one SDL_Renderer (see gpu_textures.h for their lifetime).
#pragma once

#include <SDL.h>

#include "backends/sdl/gpu_textures.h"

namespace vq::detail {

// Whether `renderer` is SDL's software renderer.
bool isSoftwareRenderer(SDL_Renderer* renderer);

// Uploads with blending and linear sampling.
struct SdlTextureBackend {
    using Handle = SDL_Texture*;
    SDL_Renderer* renderer;
    SDL_Texture* upload(const Texture& texture, const CopyPixels& pixels) const;
    void destroy(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

// SDL's GPU renderers sample at normalised coordinates, so a picture of one colour goes up as one
// texel there. The software renderer draws a rectangle as a blit from the copy's own pixels: from
// one texel that is a stretch, whose blitter can blend a step of rounding apart from the unscaled
// one, so its copies stay whole (and SdlCanvas::copyTurned's source rectangles stay the
// texture's).
class SdlTextures : public GpuTextures<SdlTextureBackend> {
public:
    SdlTextures(SDL_Renderer* renderer, PixelUse use)
        : GpuTextures(SdlTextureBackend{renderer}, use,
                      isSoftwareRenderer(renderer) ? OneColour::Whole : OneColour::OneTexel) {}
};

}  // namespace vq::detail
