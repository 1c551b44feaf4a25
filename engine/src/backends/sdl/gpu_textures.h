// The GPU copies of vq::Textures for one drawing backend, keyed by the texture's generation
// (unique for the pixels it holds, so a replaced image or a new texture at a reused address never
// shows a stale copy). A texture seen with a new generation drops its old copy at once (a label
// whose text changes every frame keeps one copy, not hundreds); copies not drawn for a while are
// destroyed at the end of a frame.
//
// A window's copies (PixelUse::Free) are what a phone's engine keeps: a picture from a file is
// uploaded, and its decoded pixels let go, as soon as it is loaded (at the end of the frame it
// was loaded in, not at its first draw), and its copy lives as long as the texture does, so that
// play never waits for a decode or an upload. Pictures made in memory (labels' text) keep their
// pixels and the copies age as above. Other copies (PixelUse::Keep: the offscreen renderer) never
// change where a texture's pixels live: pixels reloaded for an upload are let go again after it.
//
// `Backend` makes and destroys the copies: `Handle upload(const Texture&)` (a null handle if it
// cannot, logged there) and `void destroy(Handle)`.
#pragma once

#include <cstdint>
#include <iterator>
#include <unordered_map>

#include "vq/texture.h"

namespace vq::detail {

enum class PixelUse { Keep, Free };

template <class Backend>
class GpuTextures {
public:
    using Handle = typename Backend::Handle;
    explicit GpuTextures(Backend backend, PixelUse use = PixelUse::Keep) : backend_(backend), use_(use) {}
    ~GpuTextures() { clear(); }
    GpuTextures(const GpuTextures&) = delete;
    GpuTextures& operator=(const GpuTextures&) = delete;

    // The copy of `texture`, uploaded on first use. Null if the backend cannot make it; a failure
    // is kept, so that it is not retried (and logged) every frame.
    Handle get(const Texture& texture) {
        auto it = entries_.find(texture.generation());
        if (it != entries_.end()) {
            it->second.lastUsed = frame_;
            return it->second.handle;
        }
        const bool hadPixels = texture.hasPixels();
        Handle h{};
        if (texture.width() > 0 && texture.height() > 0) h = backend_.upload(texture);
        RefPtr<Texture> held;
        if (!texture.file().empty()) {
            const bool freed = use_ == PixelUse::Free && h;
            if (freed || !hadPixels) texture.releasePixels();
            // Counted references are no part of a texture's content.
            if (freed) held = const_cast<Texture*>(&texture);
        }
        auto previous = byAddress_.find(&texture);
        if (previous != byAddress_.end()) {
            auto old = entries_.find(previous->second);
            if (old != entries_.end()) destroy(old);
        }
        byAddress_[&texture] = texture.generation();
        entries_[texture.generation()] = Entry{h, frame_, &texture, std::move(held)};
        return h;
    }

    // Call once per frame, after it is shown: makes the copies of pictures loaded since (with
    // PixelUse::Free), and destroys the copies unused for `keepFrames` frames and those of
    // held textures that nothing else holds any more.
    void endFrame(unsigned keepFrames = 300) {
        if (use_ == PixelUse::Free) uploadLoaded();
        for (auto it = entries_.begin(); it != entries_.end();) {
            const Entry& e = it->second;
            const bool unused = e.held ? e.held->referenceCount() == 1 : frame_ - e.lastUsed > keepFrames;
            if (unused) {
                auto next = std::next(it);
                destroy(it);
                it = next;
            } else {
                ++it;
            }
        }
        ++frame_;
    }

    void clear() {
        for (auto& e : entries_)
            if (e.second.handle) backend_.destroy(e.second.handle);
        entries_.clear();
        byAddress_.clear();
    }

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        Handle handle{};
        std::uint64_t lastUsed = 0;
        const Texture* owner = nullptr;  // only compared, never followed: it may be gone
        RefPtr<Texture> held;            // the owner, while the copy stands in for its pixels
    };
    using Entries = std::unordered_map<std::uint64_t, Entry>;
    void destroy(typename Entries::iterator it) {
        if (it->second.handle) backend_.destroy(it->second.handle);
        auto owner = byAddress_.find(it->second.owner);
        if (owner != byAddress_.end() && owner->second == it->first) byAddress_.erase(owner);
        entries_.erase(it);
    }
    // The copies of the cache's pictures from files that still hold their pixels.
    void uploadLoaded() {
        const TextureCache& cache = TextureCache::instance();
        if (cache.fileLoads() == loadsSeen_) return;
        loadsSeen_ = cache.fileLoads();
        cache.forEach([this](const Texture& t) {
            if (!t.file().empty() && t.hasPixels()) get(t);
        });
    }

    Backend backend_;
    PixelUse use_;
    Entries entries_;
    // The generation last uploaded for each texture address. Only one live texture can have an
    // address, so an older generation there is garbage whoever owned it.
    std::unordered_map<const Texture*, std::uint64_t> byAddress_;
    std::uint64_t frame_ = 0;
    std::uint64_t loadsSeen_ = 0;
};

}  // namespace vq::detail
