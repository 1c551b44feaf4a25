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
// A picture whose every pixel holds the same RGBA value goes up as one texel of it, where the
// backend is given OneColour::OneTexel (see CopyPixels); the texture keeps its own size for
// everything else, and uv stay normalised, so nothing above the backend sees the difference.
//
// `Backend` makes and destroys the copies: `Handle upload(const Texture&, const CopyPixels&)` (a
// null handle if it cannot, logged there) and `void destroy(Handle)`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "vq/texture.h"

namespace vq::detail {

enum class PixelUse { Keep, Free };
// Whether a picture of one colour goes up as one texel (linear sampling of one texel, clamped at
// the edges, gives that colour at every point of every sub-rectangle: the same picture for 4
// bytes, a 480 x 800 veil's 1.5 MB less) or whole (a backend whose drawing reads the copy's own
// pixel grid).
enum class OneColour { Whole, OneTexel };

// Whether all `count` RGBA pixels hold one value: each pixel is compared with the next, in one
// pass that stops at the first that differs (most pictures differ within their first row).
inline bool allPixelsAlike(const std::uint8_t* pixels, std::size_t count) {
    return count <= 1 || std::memcmp(pixels, pixels + 4, (count - 1) * 4) == 0;
}

// The pixels a copy of `texture` is made of: its own (decoded again if they were let go), or
// with OneColour::OneTexel, where they are all alike, one texel of their value.
class CopyPixels {
public:
    CopyPixels(Texture& texture, OneColour oneColour)
        : width_(texture.width()), height_(texture.height()), pixels_(texture.pixels()) {
        const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        if (oneColour == OneColour::OneTexel && count > 1 && allPixelsAlike(pixels_, count)) {
            std::memcpy(texel_, pixels_, sizeof texel_);
            width_ = height_ = 1;
            pixels_ = nullptr;
        }
    }
    int width() const { return width_; }
    int height() const { return height_; }
    // RGBA rows, packed (`width() * 4` bytes apart).
    const std::uint8_t* pixels() const { return pixels_ ? pixels_ : texel_; }
    std::size_t stride() const { return static_cast<std::size_t>(width_) * 4; }
    std::size_t bytes() const { return stride() * static_cast<std::size_t>(height_); }

private:
    int width_, height_;
    const std::uint8_t* pixels_;  // the texture's, or null for the texel below
    std::uint8_t texel_[4] = {};
};

template <class Backend>
class GpuTextures {
public:
    using Handle = typename Backend::Handle;
    explicit GpuTextures(Backend backend, PixelUse use = PixelUse::Keep, OneColour oneColour = OneColour::Whole)
        : backend_(backend), use_(use), oneColour_(oneColour) {}
    ~GpuTextures() { clear(); }
    GpuTextures(const GpuTextures&) = delete;
    GpuTextures& operator=(const GpuTextures&) = delete;

    // The copy of `texture`, uploaded on first use. Null if the backend cannot make it; a failure
    // is kept, so that it is not retried (and logged) every frame.
    Handle get(Texture& texture) {
        auto it = entries_.find(texture.generation());
        if (it != entries_.end()) {
            it->second.lastUsed = frame_;
            return it->second.handle;
        }
        const bool hadPixels = texture.hasPixels();
        Handle h{};
        std::size_t bytes = 0;
        if (texture.width() > 0 && texture.height() > 0) {
            const CopyPixels pixels(texture, oneColour_);
            h = backend_.upload(texture, pixels);
            if (h) bytes = pixels.bytes();
        }
        RefPtr<Texture> held;
        if (!texture.file().empty()) {
            const bool freed = use_ == PixelUse::Free && h;
            if (freed || !hadPixels) texture.releasePixels();
            if (freed) held = &texture;
        }
        auto previous = byAddress_.find(&texture);
        if (previous != byAddress_.end()) {
            auto old = entries_.find(previous->second);
            if (old != entries_.end()) destroy(old);
        }
        byAddress_[&texture] = texture.generation();
        entries_[texture.generation()] = Entry{h, frame_, &texture, std::move(held), bytes};
        bytes_ += bytes;
        return h;
    }

    // Call once per frame, after it is shown: makes the copies of pictures loaded since (with
    // PixelUse::Free), and destroys the copies unused for `keepFrames` frames and those of
    // held textures that nothing else holds any more.
    void endFrame(unsigned keepFrames = 300) {
        if (use_ == PixelUse::Free) uploadLoaded();
        uploadLost();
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
        bytes_ = 0;
    }

    // The device lost its copies (a GL context made again). `destroy`: whether the handles still
    // want destroying (SDL's textures do; a dead context's names do not). Pictures drawn next
    // are uploaded when drawn; the held ones not drawn by the end of the next frame are uploaded
    // then (decoded from their files again), so that play does not wait for them later.
    void deviceLost(bool destroy) {
        for (auto& e : entries_) {
            if (destroy && e.second.handle) backend_.destroy(e.second.handle);
            if (e.second.held) lost_.push_back(std::move(e.second.held));
        }
        entries_.clear();
        byAddress_.clear();
        bytes_ = 0;
    }

    std::size_t size() const { return entries_.size(); }
    // The texels the live copies hold, in bytes (4 a texel; what the device adds of its own is
    // not counted).
    std::size_t bytes() const { return bytes_; }

private:
    struct Entry {
        Handle handle{};
        std::uint64_t lastUsed = 0;
        const Texture* owner = nullptr;  // only compared, never followed: it may be gone
        RefPtr<Texture> held;            // the owner, while the copy stands in for its pixels
        std::size_t bytes = 0;           // its texels'
    };
    using Entries = std::unordered_map<std::uint64_t, Entry>;
    void destroy(typename Entries::iterator it) {
        if (it->second.handle) backend_.destroy(it->second.handle);
        bytes_ -= it->second.bytes;
        auto owner = byAddress_.find(it->second.owner);
        if (owner != byAddress_.end() && owner->second == it->first) byAddress_.erase(owner);
        entries_.erase(it);
    }
    // The copies of the cache's pictures from files that still hold their pixels.
    void uploadLoaded() {
        TextureCache& cache = TextureCache::instance();
        if (cache.fileLoads() == loadsSeen_) return;
        loadsSeen_ = cache.fileLoads();
        cache.forEach([this](Texture& t) {
            if (!t.file().empty() && t.hasPixels()) get(t);
        });
    }

    void uploadLost() {
        for (const RefPtr<Texture>& t : lost_)
            if (t->referenceCount() > 1) get(*t);  // else nothing else wants it any more
        lost_.clear();
    }

    Backend backend_;
    PixelUse use_;
    OneColour oneColour_;
    Entries entries_;
    std::size_t bytes_ = 0;
    // The generation last uploaded for each texture address. Only one live texture can have an
    // address, so an older generation there is garbage whoever owned it.
    std::unordered_map<const Texture*, std::uint64_t> byAddress_;
    std::uint64_t frame_ = 0;
    std::uint64_t loadsSeen_ = 0;
    std::vector<RefPtr<Texture>> lost_;  // held copies the device lost, not uploaded again yet
};

}  // namespace vq::detail
