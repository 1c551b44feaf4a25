#include "vq/label.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "render/text_rasterizer.h"
#include "vq/files.h"
#include "vq/log.h"
#include "vq/render.h"
#include "vq/texture.h"

namespace vq {

namespace {

std::string& defaultFont() {
    static std::string* font = new std::string;  // lives until the process ends
    return *font;
}

// A missing or broken font is reported once per process, not once per label or per change.
void logFontOnce(const std::string& font, const std::string& problem) {
    static std::set<std::string>* logged = new std::set<std::string>;
    if (logged->insert(font).second) log("label: %s: %s", font.c_str(), problem.c_str());
}

// At most Label::kMaxTextBytes of `text`, cut before a UTF-8 sequence that would not fit whole;
// a longer text is logged.
std::string bounded(const std::string& text) {
    if (text.size() <= Label::kMaxTextBytes) return text;
    std::size_t end = Label::kMaxTextBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    log("label: a text of %zu bytes cut to %zu", text.size(), end);
    return text.substr(0, end);
}

// The size text would take, for when no font can draw it.
Size estimateSize(const std::string& text, float size) {
    int lines = 1, chars = 0, longest = 0;
    for (unsigned char c : text) {
        if (c == '\n') {
            ++lines;
            chars = 0;
        } else if ((c & 0xC0) != 0x80) {
            longest = std::max(longest, ++chars);
        }
    }
    return Size(std::ceil(0.55f * size * longest), std::ceil(1.25f * size * lines));
}

// The font to draw with: `font`, else the default; a missing or unusable one is logged (if `report`)
// and the default stands in. Empty if there is none.
std::string fontFor(const std::string& font, int pixelSize, bool report) {
    detail::TextRasterizer& raster = detail::textRasterizer();
    const std::string& fallback = defaultFont();
    const std::string* candidates[2] = {font.empty() ? &fallback : &font, &fallback};
    for (int i = 0; i < 2; ++i) {
        const std::string& name = *candidates[i];
        if (name.empty() || (i == 1 && name == *candidates[0])) continue;
        const std::string path = FileUtils::instance().fullPathFor(name);
        if (path.empty()) {
            if (report) logFontOnce(name, FileUtils::instance().missingReason(name));
            continue;
        }
        std::string error;
        if (!raster.openFont(path, pixelSize, error)) {
            if (report) logFontOnce(name, error);
            continue;
        }
        return path;
    }
    return {};
}

int pixelSizeOf(float size) { return std::max(1, static_cast<int>(std::lround(size))); }

detail::TextStyle styleOf(std::string path, int pixelSize, TextAlign align, float wrap,
                          Color3B outlineColor, int outline) {
    detail::TextStyle style;
    style.fontPath = std::move(path);
    style.pixelSize = pixelSize;
    style.align = align;
    style.wrapWidth = static_cast<int>(std::lround(wrap));
    style.outlineColor = outlineColor;
    style.outline = outline;
    return style;
}

}  // namespace

Label* Label::create(const std::string& text, const std::string& font, float size) {
    return makeAutoreleased<Label>(text, font, size);
}

bool Label::init(const std::string& text, const std::string& font, float size) {
    if (!Node::init()) return false;
    setAnchorPoint({0.5f, 0.5f});
    text_ = bounded(text);
    font_ = font;
    size_ = size > 0 ? size : 1;
    rebuild();
    return true;
}

void Label::setText(const std::string& text) {
    if (text == text_) return;
    text_ = bounded(text);
    rebuild();
}

void Label::setFont(const std::string& font) {
    if (font == font_) return;
    font_ = font;
    rebuild();
}

void Label::setFontSize(float size) {
    if (size <= 0 || size == size_) return;
    size_ = size;
    rebuild();
}

void Label::setAlignment(TextAlign align) {
    if (align == align_) return;
    align_ = align;
    rebuild();
}

void Label::setWrapWidth(float width) {
    if (width == wrap_) return;
    wrap_ = width > 0 ? width : 0;
    rebuild();
}

void Label::setOutline(Color3B color, int width) {
    if (color == outlineColor_ && width == outline_) return;
    outlineColor_ = color;
    outline_ = width > 0 ? width : 0;
    rebuild();
}

void Label::setDefaultFont(const std::string& font) { defaultFont() = font; }

std::string Label::resolveFont(int pixelSize) const { return fontFor(font_, pixelSize, true); }

std::size_t Label::fontsOpened() { return detail::textRasterizer().fontsOpened(); }

void Label::prepare(const std::string& text, const std::string& font, float size, TextAlign align,
                    float wrapWidth, Color3B outlineColor, int outline) {
    // A text the label would cut is cut with a log line there; the layouts' texts are within.
    if (text.size() > kMaxTextBytes) return;
    const int pixelSize = pixelSizeOf(size > 0 ? size : 1);
    // A font the label would not find, or could not open, is the label's to report.
    std::string path = fontFor(font, pixelSize, false);
    if (path.empty()) return;
    const detail::TextStyle style = styleOf(std::move(path), pixelSize, align, wrapWidth > 0 ? wrapWidth : 0,
                                            outlineColor, outline > 0 ? outline : 0);
    detail::TextImage image;
    std::string error;
    (void)detail::textRasterizer().render(text, style, image, error);
}

void Label::rebuild() {
    const int pixelSize = pixelSizeOf(size_);
    if (found_.path.empty() || found_.pixelSize != pixelSize || found_.font != font_ || found_.fallback != defaultFont())
        found_ = FoundFont{font_, defaultFont(), resolveFont(pixelSize), pixelSize};
    const detail::TextStyle style = styleOf(found_.path, pixelSize, align_, wrap_, outlineColor_, outline_);

    detail::TextImage image;
    std::string error;
    if (style.fontPath.empty() || !detail::textRasterizer().render(text_, style, image, error)) {
        if (!style.fontPath.empty()) logFontOnce(style.fontPath, error);
        texture_.reset();
        textSize_ = estimateSize(text_, size_);
        setContentSize(textSize_);
        return;
    }
    textSize_ = Size(static_cast<float>(image.width), static_cast<float>(image.height));
    if (image.width == 0) {
        texture_.reset();
    } else {
        Image pixels;
        pixels.width = image.width;
        pixels.height = image.height;
        pixels.pixels = std::move(image.rgba);
        if (texture_) {
            texture_->setImage(std::move(pixels));  // a new generation: the renderer uploads again
        } else {
            texture_ = Texture::create("label", std::move(pixels));
        }
    }
    setContentSize(textSize_);
}

void Label::draw(Canvas& canvas, const Affine& world, float opacity) {
    if (!texture_) return;
    // The text keeps its own size inside a larger (or smaller) content box: aligned across,
    // centred up and down.
    const Size box = contentSize();
    float x = 0;
    if (align_ == TextAlign::Center) x = (box.width - textSize_.width) / 2;
    else if (align_ == TextAlign::Right) x = box.width - textSize_.width;
    const float y = (box.height - textSize_.height) / 2;
    const Color3B c = color();
    const Color4B tint{c.r, c.g, c.b, alphaOf(opacity)};
    canvas.drawTexture(*texture_, Rect(0, 0, 1, 1), textSize_, world * Affine{1, 0, 0, 1, x, y}, tint);
}

}  // namespace vq
