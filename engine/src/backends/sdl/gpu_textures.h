// The GPU copies of vq::Textures for one drawing backend, keyed by the texture's generation
// (unique for the pixels it holds, so a replaced image or a new texture at a reused address never
// shows a stale copy). A texture seen with a new generation drops its old copy at once (a label
// whose text changes every frame keeps one copy, not hundreds); copies not drawn for a while are
// destroyed at the end of a frame.
//
// `Backend` makes and destroys the copies: `Handle upload(const Texture&)` (a null handle if it
// cannot, logged there) and `void destroy(Handle)`.
#pragma once

#include <cstdint>
#include <iterator>
#include <unordered_map>

#include "vq/texture.h"

namespace vq::detail {

template <class Backend>
class GpuTextures {
public:
    using Handle = typename Backend::Handle;
    explicit GpuTextures(Backend backend) : backend_(backend) {}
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
        Handle h{};
        if (texture.width() > 0 && texture.height() > 0) h = backend_.upload(texture);
        auto previous = byAddress_.find(&texture);
        if (previous != byAddress_.end()) {
            auto old = entries_.find(previous->second);
            if (old != entries_.end()) destroy(old);
        }
        byAddress_[&texture] = texture.generation();
        entries_[texture.generation()] = Entry{h, frame_, &texture};
        return h;
    }

    // Destroys copies unused for `keepFrames` frames; call once per frame.
    void endFrame(unsigned keepFrames = 300) {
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
    };
    using Entries = std::unordered_map<std::uint64_t, Entry>;
    void destroy(typename Entries::iterator it) {
        if (it->second.handle) backend_.destroy(it->second.handle);
        auto owner = byAddress_.find(it->second.owner);
        if (owner != byAddress_.end() && owner->second == it->first) byAddress_.erase(owner);
        entries_.erase(it);
    }

    Backend backend_;
    Entries entries_;
    // The generation last uploaded for each texture address. Only one live texture can have an
    // address, so an older generation there is garbage whoever owned it.
    std::unordered_map<const Texture*, std::uint64_t> byAddress_;
    std::uint64_t frame_ = 0;
};

}  // namespace vq::detail
