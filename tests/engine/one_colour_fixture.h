// Pictures of one colour against pictures one pixel apart from it, for the window canvases, whose
// copy of a picture of one colour is one texel: draws that sample only the colour (sub-rectangles
// clear of the last pixel, upright, turned, mirrored, tinted) must give the same pixels from the
// one texel as from the whole picture uploaded.
#pragma once

#include <cmath>
#include <string>

#include "backends/sdl/batch_canvas.h"
#include "vq/texture.h"

namespace vq::test {

// An autoreleased 8 x 8 picture of `c`, its last pixel (bottom right) `last` instead if given.
inline Texture* oneColourPicture(const std::string& name, Color4B c, const Color4B* last = nullptr) {
    Image image;
    image.width = image.height = 8;
    for (int i = 0; i < 64; ++i) {
        const Color4B p = i == 63 && last ? *last : c;
        image.pixels.insert(image.pixels.end(), {p.r, p.g, p.b, p.a});
    }
    return Texture::create(name, std::move(image));
}

// Draws `t` in several ways that never sample its last pixel (linear sampling at a uv of 0.75
// reads texels 5 and 6 of 8), on a 100 x 100 design area drawn 1:1.
inline void drawClearOfTheLastPixel(detail::BatchCanvas& canvas, Texture& t) {
    const float turn = 0.5f, cs = std::cos(turn), sn = std::sin(turn);
    const Color4B white{255, 255, 255, 255};
    canvas.drawTexture(t, Rect(0, 0, 0.75f, 0.75f), Size(40, 40), Affine{1, 0, 0, 1, 5, 5}, white);
    canvas.drawTexture(t, Rect(0.1f, 0.2f, 0.6f, 0.5f), Size(30, 20), Affine{cs, sn, -sn, cs, 60, 50},
                       Color4B{255, 128, 0, 200});
    canvas.drawTexture(t, Rect(0.75f, 0.75f, -0.75f, -0.75f), Size(25, 35), Affine{1, 0, 0, 1, 55, 2}, white);
    canvas.drawTexture(t, Rect(0, 0.25f, 0.5f, 0.5f), Size(3.5f, 2.25f), Affine{1, 0, 0, 1, 10.3f, 80.6f}, white);
}

}  // namespace vq::test
