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
    // An autoreleased texture holding `image`, made in memory: it keeps its pixels.
    static Texture* create(const std::string& name, Image image, bool placeholder = false);

    const std::string& name() const { return name_; }
    int width() const { return image_.width; }
    int height() const { return image_.height; }
    std::size_t stride() const { return static_cast<std::size_t>(image_.width) * 4; }
    // The pixels. Those of a picture from a file that were let go (releasePixels) are decoded
    // from the file again first, the same bytes as before; if the file is gone or no longer the
    // one loaded, that is logged once ("texture: <path>: cannot reload (<problem>)") and a
    // checker of the same size stands in from then on (see isPlaceholder).
    const std::uint8_t* pixels() { return image().pixels.data(); }
    const Image& image();
    // True for the stand-in given for a picture that is missing or broken.
    bool isPlaceholder() const { return placeholder_; }

    // The file the pixels were decoded from, as it was found then; "" for a picture made in
    // memory (a label's text, a placeholder, a picture handed to the cache), whose pixels stay.
    const std::string& file() const { return file_; }
    // False while the pixels of a picture from a file are let go.
    bool hasPixels() const { return !released_; }
    // Lets the pixels of a picture from a file go, once a renderer holds its own copy; the next
    // pixels() decodes the file again. Pictures made in memory keep theirs. The content, and so
    // the generation, stays the same.
    void releasePixels();

    // Unique among all textures for the content they hold; changes when setImage() replaces the
    // pixels. A renderer keys its GPU copy on it.
    std::uint64_t generation() const { return generation_; }
    // Replaces the content with pixels made in memory, which stay.
    void setImage(Image image);

protected:
    Texture() = default;
    ~Texture() override = default;

private:
    template <class T, class... Args>
    friend T* makeAutoreleased(Args&&... args);
    friend class TextureCache;
    bool init(const std::string& name, Image image, bool placeholder);
    // The pixels of `file_` again; a stand-in, logged, if they cannot be had.
    void reload();

    std::string name_;
    // The texture is the pixels' one owner: a renderer that holds a copy asks it to let them go,
    // and a reader of a texture whose pixels are gone has it decode them again (neither is a
    // const operation).
    Image image_;
    bool released_ = false;
    bool placeholder_ = false;
    std::string file_;
    // The file's size and a hash of its bytes, to know it is the one loaded.
    std::size_t fileSize_ = 0;
    std::uint64_t fileHash_ = 0;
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
    // Calls fn(Texture&) for every cached texture.
    template <class Fn>
    void forEach(Fn&& fn) {
        for (const auto& entry : textures_) fn(*entry.second);
    }
    // How many pictures have been loaded from files so far: a renderer that makes its copies of
    // them ahead of their first draw looks again when it changes.
    std::uint64_t fileLoads() const { return fileLoads_; }

    struct Decode;  // a prefetched picture

private:
    TextureCache() = default;
    // The picture of `name` from its prefetch into `job`, if one was made from the file add()
    // would read.
    bool takePrefetched(const std::string& name, Decode& job);

    std::unordered_map<std::string, RefPtr<Texture>> textures_;
    std::unordered_map<std::string, std::shared_ptr<Decode>> prefetched_;
    std::uint64_t fileLoads_ = 0;
};

// The stand-in picture: 8-pixel squares of magenta and black, 32 x 32 unless another size is
// wanted (a picture that can no longer be reloaded keeps its size).
Image placeholderImage(int width = 32, int height = 32);

}  // namespace vq
