// Pictures: PNG decoding and encoding, the Texture object sprites draw, and the texture cache.
//
// Pixels are RGBA, 8 bits per channel, with straight (not premultiplied) alpha, rows from the top
// of the picture down, exactly as the PNG holds them. Main thread only (the cache's decoding
// threads are its own business).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vq/base.h"

namespace vq {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, rows packed
};

// A picture read may be at most this wide and high; a larger one is refused from its header.
constexpr int kMaxPictureSide = 4096;

// Decodes any PNG (grey, palette, 16-bit, with or without alpha) to RGBA8. False with libpng's
// description of the problem in `error` (if given) when the data is not a usable PNG.
[[nodiscard]] bool decodePng(const std::uint8_t* data, std::size_t size, Image& out,
                             std::string* error = nullptr);
[[nodiscard]] inline bool decodePng(const std::vector<std::uint8_t>& bytes, Image& out,
                                    std::string* error = nullptr) {
    return decodePng(bytes.data(), bytes.size(), out, error);
}

// Encodes RGBA8 rows (`stride` bytes apart, at least width * 4) as a PNG file or in memory.
[[nodiscard]] bool writePng(const std::string& path, int width, int height, const std::uint8_t* rgba,
                            std::size_t stride, std::string* error = nullptr);
[[nodiscard]] bool encodePng(int width, int height, const std::uint8_t* rgba, std::size_t stride,
                             std::vector<std::uint8_t>& out, std::string* error = nullptr);

class Texture : public Ref {
public:
    // An autoreleased texture holding `image`.
    static Texture* create(const std::string& name, Image image, bool placeholder = false);

    const std::string& name() const { return name_; }
    int width() const { return image_.width; }
    int height() const { return image_.height; }
    std::size_t stride() const { return static_cast<std::size_t>(image_.width) * 4; }
    const std::uint8_t* pixels() const { return image_.pixels.data(); }
    const Image& image() const { return image_; }
    // True for the stand-in given for a picture that is missing or broken.
    bool isPlaceholder() const { return placeholder_; }

    // Unique among all textures for the content they hold; changes when setImage() replaces the
    // pixels. A renderer keys its GPU copy on it.
    std::uint64_t generation() const { return generation_; }
    void setImage(Image image);

protected:
    Texture() = default;
    ~Texture() override = default;

private:
    template <class T, class... Args>
    friend T* makeAutoreleased(Args&&... args);
    bool init(const std::string& name, Image image, bool placeholder);

    std::string name_;
    Image image_;
    bool placeholder_ = false;
    std::uint64_t generation_ = 0;
};

// Textures by name, loaded through FileUtils. The cache holds one reference to each; a sprite that
// draws a texture retains it too, so clear() never pulls a picture from under a sprite.
class TextureCache {
public:
    // Created on first use, never destroyed.
    static TextureCache& instance();

    // The texture for picture file `name`, loading it on first use. Never null: a missing or
    // broken picture is logged once ("texture: <name>: not found" or "is a directory",
    // "texture: <path>: <problem>") and a 32 x 32 magenta and black checker stands in for it,
    // cached under the same name.
    Texture* add(const std::string& name);
    // Puts a picture made in memory under `name`, replacing any texture there. Never null.
    Texture* add(const std::string& name, Image image);
    // The cached texture, or null if `name` was never added. Loads nothing.
    Texture* find(const std::string& name) const;
    // Starts decoding picture files on the cache's threads, so that the add() of each, which
    // takes up the result (or decodes it itself if no thread has started on it yet), waits for
    // the slowest picture rather than for all of them in turn. The files are read here; a name
    // already cached or on its way, or that reads no file, is left to add(). add() returns and
    // logs exactly what it would have without this, even if the search paths changed meanwhile.
    void prefetch(const std::vector<std::string>& names);
    // Drops the cache's references and any prefetched picture not yet taken up; the next add()
    // loads (and logs) again.
    void clear();
    std::size_t size() const { return textures_.size(); }

    struct Decode;  // a prefetched picture

private:
    TextureCache() = default;
    // The picture of `name` from its prefetch, if one was made from the file add() would read.
    bool takePrefetched(const std::string& name, Image& image, std::string& error, bool& decoded);

    std::unordered_map<std::string, RefPtr<Texture>> textures_;
    std::unordered_map<std::string, std::shared_ptr<Decode>> prefetched_;
};

// The stand-in picture: 32 x 32, 8-pixel squares of magenta and black.
Image placeholderImage();

}  // namespace vq
