#include "vq/sprite.h"

#include <cmath>
#include <cstddef>

#include "base/object_pool.h"
#include "vq/render.h"
#include "vq/texture.h"

namespace vq {

Sprite* Sprite::create(const std::string& picture) { return makeAutoreleased<Sprite>(picture); }

Sprite* Sprite::create() { return makeAutoreleased<Sprite>(); }

bool Sprite::init() {
    // A sprite fills three whole cache lines of the object pool (its slabs are line-aligned; its
    // size class is a multiple of a line), its picture after the node's bookkeeping on the third.
    constexpr std::size_t line = detail::ObjectPool::kLine;
    static_assert(sizeof(Sprite) == 3 * line, "a sprite is three cache lines");
    if (!Node::init()) return false;
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

bool Sprite::init(const std::string& picture) {
    if (!init()) return false;
    setPicture(picture);
    return true;
}

void Sprite::setPicture(const std::string& picture) {
    // The cache logs a missing picture once and hands back its placeholder.
    setTexture(picture.empty() ? nullptr : TextureCache::instance().add(picture));
    // setTexture() has just cleared otherPicture_, so picture() gives the texture's own name here;
    // the requested name is kept only where it differs, as with a placeholder.
    if (picture != this->picture()) otherPicture_ = std::make_unique<std::string>(picture);
}

void Sprite::setTexture(Texture* texture) {
    texture_ = texture;
    otherPicture_.reset();
    setContentSize(texture ? Size(static_cast<float>(texture->width()), static_cast<float>(texture->height()))
                           : Size());
}

const std::string& Sprite::picture() const {
    if (otherPicture_) return *otherPicture_;
    return texture_ ? texture_->name() : noName();
}

void Sprite::draw(Canvas& canvas, const Affine& world, float opacity) {
    if (texture_) drawPicture(canvas, *texture_, world, opacity);
}

void Sprite::drawPicture(Canvas& canvas, Texture& texture, const Affine& world, float opacity) const {
    const Color3B c = color();
    const Color4B tint{c.r, c.g, c.b, alphaOf(opacity)};
    const Rect uv(flipX_ ? 1.0f : 0.0f, flipY_ ? 1.0f : 0.0f, flipX_ ? -1.0f : 1.0f, flipY_ ? -1.0f : 1.0f);
    canvas.drawTexture(texture, uv, contentSize(), world, tint);
}

}  // namespace vq
