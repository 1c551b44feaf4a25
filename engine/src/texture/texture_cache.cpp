#include <atomic>

#include "texture/decode_threads.h"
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
    Image image;
    std::string error;
    bool decoded = false;
    if (!takePrefetched(name, image, error, decoded)) {
        std::vector<std::uint8_t> bytes;
        if (!files.readBytes(name, bytes, &error)) {
            log("texture: %s: %s", name.c_str(), error.c_str());
        } else {
            decoded = decodePng(bytes, image, &error);
            if (!decoded) log("texture: %s: %s", files.fullPathFor(name).c_str(), error.c_str());
        }
    } else if (!decoded) {
        log("texture: %s: %s", files.fullPathFor(name).c_str(), error.c_str());
    }
    const bool placeholder = !decoded;
    if (placeholder) image = placeholderImage();
    Texture* texture = Texture::create(name, std::move(image), placeholder);
    textures_[name] = texture;  // the cache's reference; the pool's one goes at the frame's end
    return texture;
}

void TextureCache::prefetch(const std::vector<std::string>& names) {
    FileUtils& files = FileUtils::instance();
    for (const std::string& name : names) {
        if (name.empty() || find(name) || prefetched_.count(name)) continue;
        auto job = std::make_shared<Decode>();
        job->path = files.fullPathFor(name);
        if (job->path.empty() || !files.readBytes(job->path, job->bytes)) continue;
        prefetched_.emplace(name, job);
        detail::queueDecode(std::move(job));
    }
}

bool TextureCache::takePrefetched(const std::string& name, Image& image, std::string& error, bool& decoded) {
    const auto it = prefetched_.find(name);
    if (it == prefetched_.end()) return false;
    const std::shared_ptr<Decode> job = std::move(it->second);
    prefetched_.erase(it);
    // Another file now stands first on the search paths (or none): that one is loaded instead.
    if (job->path != FileUtils::instance().fullPathFor(name)) return false;
    detail::finishDecode(*job);
    decoded = job->ok;
    image = std::move(job->image);
    error = std::move(job->error);
    return true;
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

void TextureCache::clear() {
    textures_.clear();
    prefetched_.clear();  // a thread still decoding one holds it until it is done
}

}  // namespace vq
