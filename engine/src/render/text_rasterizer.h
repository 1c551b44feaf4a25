// Text rasterisation behind an interface, so that Label needs no SDL include. The SDL backend
// provides the one implementation (backends/sdl/sdl_text.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vq/label.h"
#include "vq/math.h"

namespace vq::detail {

struct TextStyle {
    std::string fontPath;  // a full path, already looked up
    int pixelSize = 24;    // design units = pixels of the design-size target
    TextAlign align = TextAlign::Center;
    int wrapWidth = 0;     // 0: break only at '\n'
    Color3B outlineColor = Color3B::black();
    int outline = 0;
};

// White (or outline-coloured) text on transparent pixels, rows top first, RGBA 8 bits each,
// straight alpha.
struct TextImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

class TextRasterizer {
public:
    virtual ~TextRasterizer() = default;
    // Whether the font file can be opened at that size; `error` says why not.
    [[nodiscard]] virtual bool openFont(const std::string& fontPath, int pixelSize, std::string& error) = 0;
    // Renders `text`; false (with `error`) if the font cannot be used. Empty text gives true and
    // an image of width 0 and the line height.
    virtual bool render(const std::string& text, const TextStyle& style, TextImage& out,
                        std::string& error) = 0;
    // How many fonts (file, size, outline) have been opened so far, failures included: each is
    // opened once, and its first use at a size is what costs (the size's hinting set up, every
    // glyph hinted and rasterised).
    virtual std::size_t fontsOpened() const = 0;
};

// The backend's rasteriser (created on first use, lives until the process ends).
TextRasterizer& textRasterizer();

}  // namespace vq::detail
