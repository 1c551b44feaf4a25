/*
 * Turns a picture's pixels into a heap-allocated copy that destroy() later deletes.
 */
#include "backends/soft/soft_textures.h"

#include <cstring>

namespace vq::detail::soft {

TextureCopy* SoftTextureBackend::upload(const Texture&, const CopyPixels& pixels) const {
    auto* copy = new TextureCopy;
    copy->texels.resize(static_cast<std::size_t>(pixels.width()) * static_cast<std::size_t>(pixels.height()));
    std::memcpy(copy->texels.data(), pixels.pixels(), pixels.bytes());
    // The view points into the copy's own vector, so texels must not be resized afterwards.
    copy->view = Texels{pixels.width(), pixels.height(), copy->texels.data()};
    return copy;
}

}  // namespace vq::detail::soft
