// A sprite draws one picture. Its content size is the picture's size in pixels (= design units).
#pragma once

#include <memory>
#include <string>

#include "vq/base.h"
#include "vq/node.h"

namespace vq {

class Texture;

class Sprite : public Node {
public:
    // From a picture name looked up through the search paths (a missing one shows the
    // placeholder and logs once).
    static Sprite* create(const std::string& picture);
    static Sprite* create();  // no picture yet
    bool init() override;
    bool init(const std::string& picture);
    const char* className() const override { return "Sprite"; }

    // Changes the picture; the content size follows it.
    void setPicture(const std::string& picture);
    void setTexture(Texture* texture);
    Texture* texture() const { return texture_.get(); }
    // The picture's name as given (tools show it).
    const std::string& picture() const;
    void setFlippedX(bool on) { flipX_ = on; }
    void setFlippedY(bool on) { flipY_ = on; }

    void draw(Canvas& canvas, const Affine& world, float opacity) override;

protected:
    // Draws `texture` over the content rectangle with this sprite's colour, flips and `opacity`.
    void drawPicture(Canvas& canvas, Texture& texture, const Affine& world, float opacity) const;

private:
    RefPtr<Texture> texture_;
    bool flipX_ = false, flipY_ = false;
    // The picture's name where it is not the texture's own (a missing picture's placeholder):
    // most sprites keep none, so that a sprite fits in three cache lines.
    std::unique_ptr<std::string> otherPicture_;
};

}  // namespace vq
