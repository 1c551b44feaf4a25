/*
 * Keeps textures by name and loads them from files, putting a checkerboard in place of a picture
 * that cannot be read or decoded. A load asks for a decode prepared earlier by prefetch() first,
 * and otherwise reads and decodes on the calling thread. A texture loaded from a file records its
 * path, byte count and hash, so its pixels can be dropped and read again at the next image() call,
 * provided the bytes still match.
 */
#include <atomic>

#include "texture/decode_threads.h"
#include "vq/files.h"
#include "vq/log.h"
#include "vq/texture.h"

namespace vq {

namespace {
// One counter serves all textures, so a number also tells two textures apart. The first one handed
// out is 1, never 0.
std::uint64_t nextGeneration() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}
}  // namespace

Image placeholderImage(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Squares of 8 pixels: (0,0) gives 0+0, even, magenta; (8,0) gives 1+0, odd, black;
            // (8,8) gives 1+1, magenta again.
            const bool magenta = ((x / 8) + (y / 8)) % 2 == 0;
            std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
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

// Forgetting file_ makes releasePixels() a no-op from here on: these pixels came from the caller
// and could not be read back.
void Texture::setImage(Image image) {
    image_ = std::move(image);
    released_ = false;
    placeholder_ = false;
    file_.clear();
    generation_ = nextGeneration();
}

const Image& Texture::image() {
    if (released_) reload();
    return image_;
}

void Texture::releasePixels() {
    if (file_.empty() || released_) return;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // Width and height stay, as reload() needs them.
    std::vector<std::uint8_t>().swap(image_.pixels);
    released_ = true;
}

namespace {
// The pixels of the file found for `name` into `out`, if it holds the bytes loaded before; else
// why not.
std::string decodeAgain(const std::string& name, std::size_t size, std::uint64_t hash, Image& out) {
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!FileUtils::instance().readBytes(name, bytes, &problem)) return problem;
    // The name is resolved anew, so another file may answer. The size is compared first, and the
    // hash is computed only when it agrees.
    if (bytes.size() != size || detail::hashBytes(bytes) != hash) return "the file changed since it was loaded";
    if (!decodePng(bytes, out, &problem)) return problem;
    return {};
}
}  // namespace

void Texture::reload() {
    // Cleared before the outcome is known, since both ways out leave image_ filled.
    released_ = false;
    Image again;
    std::string problem = decodeAgain(name_, fileSize_, fileHash_, again);
    // The same bytes decode to the same size; checked anyway, as a renderer reads width x height.
    if (problem.empty() && (again.width != image_.width || again.height != image_.height))
        problem = "the file changed since it was loaded";
    if (problem.empty()) {
        image_ = std::move(again);
        return;
    }
    log("texture: %s: cannot reload (%s)", file_.c_str(), problem.c_str());
    // Kept from now on: nothing to reload from, and no second line.
    image_ = placeholderImage(image_.width, image_.height);
    placeholder_ = true;
    file_.clear();
}

TextureCache& TextureCache::instance() {
    static TextureCache* cache = new TextureCache;  // lives until the process ends
    return *cache;
}

// A name that failed stays cached as its placeholder, so it is not read or logged again until
// clear().
Texture* TextureCache::add(const std::string& name) {
    if (Texture* cached = find(name)) return cached;
    FileUtils& files = FileUtils::instance();
    Decode load;
    if (!takePrefetched(name, load)) {
        load.path = files.fullPathFor(name);
        if (!files.readBytes(name, load.bytes, &load.error)) {
            log("texture: %s: %s", name.c_str(), load.error.c_str());
        } else {
            detail::decode(load);
            if (!load.ok) log("texture: %s: %s", load.path.c_str(), load.error.c_str());
        }
    } else if (!load.ok) {
        // The decode only stored its error; it is logged here, once the picture is asked for.
        log("texture: %s: %s", load.path.c_str(), load.error.c_str());
    }
    Texture* texture = nullptr;
    if (load.ok) {
        texture = Texture::create(name, std::move(load.image));
        texture->file_ = std::move(load.path);
        texture->fileSize_ = load.size;
        texture->fileHash_ = load.hash;
        ++fileLoads_;
    } else {
        texture = Texture::create(name, placeholderImage(), true);
    }
    textures_[name] = texture;  // the cache's reference; the pool's one goes at the frame's end
    return texture;
}

void TextureCache::prefetch(const std::vector<std::string>& names) {
    FileUtils& files = FileUtils::instance();
    for (const std::string& name : names) {
        if (name.empty() || find(name) || prefetched_.count(name)) continue;
        auto job = std::make_shared<Decode>();
        job->path = files.fullPathFor(name);
        // Reading happens here, on the calling thread; only decoding is handed over. A failed read
        // is skipped silently, as add() will try again and log it.
        if (job->path.empty() || !files.readBytes(job->path, job->bytes)) continue;
        // The map copies the pointer before the next line moves it away; the other order would
        // store null.
        prefetched_.emplace(name, job);
        detail::queueDecode(std::move(job));
    }
}

bool TextureCache::takePrefetched(const std::string& name, Decode& load) {
    const auto it = prefetched_.find(name);
    if (it == prefetched_.end()) return false;
    // This reference keeps the job alive while finishDecode() takes it out of the queue.
    const std::shared_ptr<Decode> job = std::move(it->second);
    prefetched_.erase(it);
    // Another file now stands first on the search paths (or none): that one is loaded instead.
    if (job->path != FileUtils::instance().fullPathFor(name)) return false;
    detail::finishDecode(*job);
    load.path = std::move(job->path);
    load.size = job->size;
    load.hash = job->hash;
    load.ok = job->ok;
    load.image = std::move(job->image);
    load.error = std::move(job->error);
    return true;
}

// Replaces whatever the name held, without a lookup. With no file recorded, the pixels are never
// released.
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
