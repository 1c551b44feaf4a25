// The GPU copies of vq::Textures for one SDL_Renderer, keyed by the texture's generation (unique
// for the pixels it holds, so a replaced image or a new texture at a reused address never shows a
// stale copy). A texture seen with a new generation drops its old copy at once (a label whose text
// changes every frame keeps one copy, not hundreds); copies not drawn for a while are destroyed at
// the end of a frame.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <unordered_map>

namespace vq {
class Texture;
}

namespace vq::detail {

class SdlTextures {
public:
    explicit SdlTextures(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SdlTextures() { clear(); }
    SdlTextures(const SdlTextures&) = delete;
    SdlTextures& operator=(const SdlTextures&) = delete;

    // The SDL texture for `texture`, uploaded on first use with blending and linear sampling.
    // Null if SDL cannot make it (logged once per texture).
    SDL_Texture* get(const Texture& texture);
    // Destroys copies unused for `keepFrames` frames; call once per frame.
    void endFrame(unsigned keepFrames = 300);
    void clear();
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        std::uint64_t lastUsed = 0;
        const Texture* owner = nullptr;  // only compared, never followed: it may be gone
    };
    void destroy(std::unordered_map<std::uint64_t, Entry>::iterator it);
    SDL_Renderer* renderer_;
    std::unordered_map<std::uint64_t, Entry> entries_;
    // The generation last uploaded for each texture address. Only one live texture can have an
    // address, so an older generation there is garbage whoever owned it.
    std::unordered_map<const Texture*, std::uint64_t> byAddress_;
    std::uint64_t frame_ = 0;
};

}  // namespace vq::detail
