#include "backends/sdl/sdl_textures.h"

#include <iterator>

#include "vq/log.h"
#include "vq/texture.h"

namespace vq::detail {

SDL_Texture* SdlTextures::get(const Texture& texture) {
    auto it = entries_.find(texture.generation());
    if (it != entries_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    SDL_Texture* t = nullptr;
    if (texture.width() > 0 && texture.height() > 0) {
        t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                              texture.width(), texture.height());
        if (t) {
            SDL_UpdateTexture(t, nullptr, texture.pixels(), static_cast<int>(texture.stride()));
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            // Rotated and scaled sprites look ragged with nearest sampling.
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        } else {
            log("render: %s: cannot upload (%s)", texture.name().c_str(), SDL_GetError());
        }
    }
    auto previous = byAddress_.find(&texture);
    if (previous != byAddress_.end()) {
        auto old = entries_.find(previous->second);
        if (old != entries_.end()) destroy(old);
    }
    byAddress_[&texture] = texture.generation();
    // A failure is kept as a null entry so that it is not retried (and logged) every frame.
    entries_[texture.generation()] = Entry{t, frame_, &texture};
    return t;
}

void SdlTextures::destroy(std::unordered_map<std::uint64_t, Entry>::iterator it) {
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    auto owner = byAddress_.find(it->second.owner);
    if (owner != byAddress_.end() && owner->second == it->first) byAddress_.erase(owner);
    entries_.erase(it);
}

void SdlTextures::endFrame(unsigned keepFrames) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > keepFrames) {
            auto next = std::next(it);
            destroy(it);
            it = next;
        } else {
            ++it;
        }
    }
    ++frame_;
}

void SdlTextures::clear() {
    for (auto& e : entries_)
        if (e.second.texture) SDL_DestroyTexture(e.second.texture);
    entries_.clear();
    byAddress_.clear();
}

}  // namespace vq::detail
