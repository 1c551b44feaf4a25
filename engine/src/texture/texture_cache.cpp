#include <atomic>

#include "vq/files.h"
#include "vq/log.h"
#include "vq/texture.h"

namespace vq {

namespace {
std::uint64_t nextGeneration() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}
}  // namespace

Image placeholderImage() {
    Image image;
    image.width = image.height = 32;
    image.pixels.resize(32 * 32 * 4);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool magenta = ((x / 8) + (y / 8)) % 2 == 0;
            std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * 32 + x) * 4];
            p[0] = magenta ? 255 : 0;
            p[1] = 0;
            p[2] = magenta ? 255 : 0;
            p[3] = 255;
        }
    }
    return image;
}

Texture* Texture::create(const std::string& name, Image image, bool placeholder) {
    return makeAutoreleased<Texture>(name, std::move(image), placeholder);
}

bool Texture::init(const std::string& name, Image image, bool placeholder) {
    name_ = name;
    image_ = std::move(image);
    placeholder_ = placeholder;
    generation_ = nextGeneration();
    return true;
}

void Texture::setImage(Image image) {
    image_ = std::move(image);
    placeholder_ = false;
    generation_ = nextGeneration();
}

TextureCache& TextureCache::instance() {
    static TextureCache* cache = new TextureCache;  // lives until the process ends
    return *cache;
}

Texture* TextureCache::add(const std::string& name) {
    if (Texture* cached = find(name)) return cached;
    FileUtils& files = FileUtils::instance();
    std::vector<std::uint8_t> bytes;
    Image image;
    bool placeholder = false;
    std::string error;
    if (!files.readBytes(name, bytes, &error)) {
        log("texture: %s: %s", name.c_str(), error.c_str());
        placeholder = true;
    } else {
        if (!decodePng(bytes, image, &error)) {
            log("texture: %s: %s", files.fullPathFor(name).c_str(), error.c_str());
            placeholder = true;
        }
    }
    if (placeholder) image = placeholderImage();
    Texture* texture = Texture::create(name, std::move(image), placeholder);
    textures_[name] = texture;  // the cache's reference; the pool's one goes at the frame's end
    return texture;
}

Texture* TextureCache::add(const std::string& name, Image image) {
    Texture* texture = Texture::create(name, std::move(image));
    textures_[name] = texture;
    return texture;
}

Texture* TextureCache::find(const std::string& name) const {
    const auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second.get();
}

void TextureCache::clear() { textures_.clear(); }

}  // namespace vq
