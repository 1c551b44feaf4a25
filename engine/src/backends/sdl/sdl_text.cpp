// Text with SDL_ttf. TTF is initialised on first use, so headless tests and tools need no set-up.
// Fonts stay open for the life of the process, one per (file, size, outline): SDL_ttf empties a
// font's glyph cache whenever its outline changes, so an outlined label drawn with one font would
// hint every glyph again at each change of its text.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "render/pixel_ops.h"
#include "render/text_rasterizer.h"

namespace vq::detail {

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

class SdlTextRasterizer : public TextRasterizer {
public:
    bool openFont(const std::string& fontPath, int pixelSize, std::string& error) override {
        return font(fontPath, pixelSize, 0, error) != nullptr;
    }

    bool render(const std::string& text, const TextStyle& style, TextImage& out,
                std::string& error) override {
        out = TextImage{};
        TTF_Font* f = font(style.fontPath, style.pixelSize, 0, error);
        if (!f) return false;
        if (text.empty()) {
            out.height = TTF_FontHeight(f);
            return true;
        }
        const int align = style.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                          : style.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                            : TTF_WRAPPED_ALIGN_CENTER;
        TTF_SetFontWrappedAlign(f, align);
        const SDL_Color white{255, 255, 255, 255};
        SurfacePtr fill = draw(f, text, white, style.wrapWidth, style.outline > 0);
        if (!fill) {
            error = TTF_GetError();
            return false;
        }
        if (style.outline > 0) {
            const SDL_Color oc{style.outlineColor.r, style.outlineColor.g, style.outlineColor.b, 255};
            TTF_Font* outlined = font(style.fontPath, style.pixelSize, style.outline, error);
            if (outlined) TTF_SetFontWrappedAlign(outlined, align);
            SurfacePtr edge = outlined ? draw(outlined, text, oc, style.wrapWidth, true) : nullptr;
            if (edge) {
                blendOver(*fill, *edge, style.outline);
                fill = std::move(edge);
            }
        }
        out.width = fill->w;
        out.height = fill->h;
        out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
        SDL_LockSurface(fill.get());
        const bool argb = fill->format->format == SDL_PIXELFORMAT_ARGB8888;
        for (int y = 0; y < out.height; ++y) {
            std::uint8_t* to = &out.rgba[static_cast<std::size_t>(y) * out.width * 4];
            const std::uint8_t* from = static_cast<const std::uint8_t*>(fill->pixels) + y * fill->pitch;
            if (!argb) {
                std::memcpy(to, from, static_cast<std::size_t>(out.width) * 4);
                continue;
            }
            // What SDL_ttf's blended text comes in, turned to RGBA here rather than by a
            // converted copy of the whole surface.
            for (int x = 0; x < out.width; ++x, to += 4, from += 4) {
                Uint32 p;
                std::memcpy(&p, from, 4);
                to[0] = static_cast<std::uint8_t>(p >> 16);
                to[1] = static_cast<std::uint8_t>(p >> 8);
                to[2] = static_cast<std::uint8_t>(p);
                to[3] = static_cast<std::uint8_t>(p >> 24);
            }
        }
        SDL_UnlockSurface(fill.get());
        return true;
    }

private:
    // `src` over `dst` from (at, at), both RGBA32, blended in integers as SDL blends (pixel_ops.h):
    // SDL's own blitter takes other paths on other CPUs, and the text must be the same bytes on
    // all of them.
    static void blendOver(SDL_Surface& src, SDL_Surface& dst, int at) {
        SDL_LockSurface(&src);
        SDL_LockSurface(&dst);
        const int w = std::min(src.w, dst.w - at), h = std::min(src.h, dst.h - at);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* from = static_cast<const std::uint8_t*>(src.pixels) + y * src.pitch;
            std::uint8_t* to = static_cast<std::uint8_t*>(dst.pixels) + (y + at) * dst.pitch + at * 4;
            for (int x = 0; x < w; ++x, from += 4, to += 4) {
                Rgba s, d;
                std::memcpy(&s, from, 4);
                std::memcpy(&d, to, 4);
                d = blend(s, d);
                std::memcpy(to, &d, 4);
            }
        }
        SDL_UnlockSurface(&dst);
        SDL_UnlockSurface(&src);
    }

    // Renders in SDL_ttf's format, or in RGBA32 if `rgba` (an outlined font draws the glyphs'
    // outline only). The outline and its fill are blended in RGBA32.
    static SurfacePtr draw(TTF_Font* f, const std::string& text, SDL_Color color, int wrap, bool rgba) {
        SDL_Surface* raw = (wrap > 0 || text.find('\n') != std::string::npos)
                               ? TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), color, wrap)
                               : TTF_RenderUTF8_Blended(f, text.c_str(), color);
        if (!raw) return nullptr;
        SurfacePtr s(raw);
        const Uint32 format = s->format->format;
        if (format == SDL_PIXELFORMAT_RGBA32 || (!rgba && format == SDL_PIXELFORMAT_ARGB8888)) return s;
        return SurfacePtr(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_RGBA32, 0));
    }

    TTF_Font* font(const std::string& path, int size, int outline, std::string& error) {
        if (!TTF_WasInit() && TTF_Init() != 0) {
            error = std::string("cannot start the font engine (") + TTF_GetError() + ")";
            return nullptr;
        }
        if (size < 1) size = 1;
        const Key key{path, size, outline};
        auto it = fonts_.find(key);
        if (it != fonts_.end()) {
            if (!it->second.font) error = it->second.error;
            return it->second.font;
        }
        TTF_Font* f = TTF_OpenFont(path.c_str(), size);
        std::string failure;
        if (!f) failure = error = std::string("cannot be opened (") + TTF_GetError() + ")";
        if (f && outline > 0) TTF_SetFontOutline(f, outline);
        // A failure is remembered too, with its reason (whoever asks first gets the same words):
        // no retry per frame.
        fonts_.emplace(key, Opened{f, std::move(failure)});
        return f;
    }

public:
    std::size_t fontsOpened() const override { return fonts_.size(); }

private:
    using Key = std::tuple<std::string, int, int>;  // file, size, outline
    struct Opened {
        TTF_Font* font;
        std::string error;  // why it could not be opened (font null)
    };
    std::map<Key, Opened> fonts_;
};

}  // namespace

TextRasterizer& textRasterizer() {
    static SdlTextRasterizer* instance = new SdlTextRasterizer;  // lives until the process ends
    return *instance;
}

}  // namespace vq::detail
