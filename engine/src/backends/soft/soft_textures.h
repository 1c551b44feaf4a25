// The software canvas's copies of vq::Textures: their texels in memory, kept as GpuTextures keeps
// a GPU's copies (so the offscreen picture never depends on whether the window let a picture's
// decoded pixels go), a picture of one colour as one texel.
#pragma once

#include <vector>

#include "backends/sdl/gpu_textures.h"
#include "backends/soft/triangle_raster.h"

namespace vq::detail::soft {

struct TextureCopy {
    std::vector<Rgba> texels;
    Texels view;
};

struct SoftTextureBackend {
    using Handle = TextureCopy*;
    TextureCopy* upload(const Texture& texture, const CopyPixels& pixels) const;
    void destroy(TextureCopy* copy) const { delete copy; }
};

class SoftTextures : public GpuTextures<SoftTextureBackend> {
public:
    SoftTextures() : GpuTextures(SoftTextureBackend{}, PixelUse::Keep, OneColour::OneTexel) {}
};

}  // namespace vq::detail::soft
