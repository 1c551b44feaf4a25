// A text label, drawn with a TrueType font (SDL_ttf). Its content size is the rendered text's.
// The text is rasterised again only when text, font or size change, not every frame.
#pragma once

#include <cstddef>
#include <string>

#include "vq/base.h"
#include "vq/node.h"

namespace vq {

class Texture;

enum class TextAlign { Left, Center, Right };

class Label : public Node {
public:
    // font: a .ttf file looked up through the search paths ("" for the default font).
    static Label* create(const std::string& text, const std::string& font, float size);
    using Node::init;
    bool init(const std::string& text, const std::string& font, float size);
    const char* className() const override { return "Label"; }

    // Texts longer than this are cut (at a character's edge) with one log line: the rasteriser's
    // work and memory grow with the text.
    static constexpr std::size_t kMaxTextBytes = 1024;
    void setText(const std::string& text);
    const std::string& text() const { return text_; }
    void setFont(const std::string& font);
    const std::string& font() const { return font_; }
    void setFontSize(float size);
    float fontSize() const { return size_; }
    void setAlignment(TextAlign align);
    // Wrap width in design units (0: one line per '\n').
    void setWrapWidth(float width);
    void setOutline(Color3B color, int width);

    // The rendered text (null while there is nothing to draw: empty text or no usable font).
    // Rasterised again only when text, font, size, alignment, wrap or outline change.
    Texture* texture() const { return texture_.get(); }

    // The default font when a label names none (set by the game or tools, e.g. "fonts/x.ttf").
    static void setDefaultFont(const std::string& font);

    // What a label of this text and style would make first (its font opened at the size, with
    // and without the outline, and the text's glyphs hinted and rasterised), made now and the
    // picture dropped, so that such a label made later finds it done. The result of that label
    // is the same either way. Logs nothing: a font that cannot be found is left to the label.
    static void prepare(const std::string& text, const std::string& font, float size,
                        TextAlign align = TextAlign::Center, float wrapWidth = 0,
                        Color3B outlineColor = Color3B::black(), int outline = 0);
    // How many fonts (file, size, outline) labels have opened in this process, failures included;
    // each is opened once, at its first use, which is what a first text at a new size costs.
    static std::size_t fontsOpened();

    void draw(Canvas& canvas, const Affine& world, float opacity) override;

private:
    void rebuild();
    std::string resolveFont(int pixelSize) const;
    std::string text_, font_;
    float size_ = 24;
    TextAlign align_ = TextAlign::Center;
    float wrap_ = 0;
    Color3B outlineColor_ = Color3B::black();
    int outline_ = 0;
    // The font file last found, and what it was found for (the label's font, the default font,
    // the size): a new text needs no search of the disk.
    struct FoundFont {
        std::string font, fallback, path;
        int pixelSize = 0;
    } found_;
    RefPtr<Texture> texture_;  // null while there is nothing to draw
    Size textSize_;            // the rendered text's size (the content size unless set apart)
};

}  // namespace vq
