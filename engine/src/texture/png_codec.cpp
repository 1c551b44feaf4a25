// PNG through libpng. Reading uses the classic API with expand transforms only: libpng's simplified
// reader would treat 16-bit files without gamma information as linear light and convert them,
// where we want the stored values. Writing uses the simplified API (8-bit RGBA, not premultiplied).
#include <png.h>

#include <cstdio>
#include <cstring>

#include "vq/texture.h"

namespace vq {

namespace {
// Pictures written (screenshots of a large window) may be larger than those read.
constexpr png_uint_32 kMaxWriteSide = 16384;

void setError(std::string* error, const char* text) {
    if (error) *error = text && *text ? text : "unknown libpng error";
}

bool checkInput(int width, int height, const std::uint8_t* rgba, std::size_t stride,
                std::string* error) {
    if (width <= 0 || height <= 0 || static_cast<png_uint_32>(width) > kMaxWriteSide ||
        static_cast<png_uint_32>(height) > kMaxWriteSide) {
        setError(error, "bad picture size");
        return false;
    }
    if (!rgba || stride < static_cast<std::size_t>(width) * 4) {
        setError(error, "bad pixel buffer");
        return false;
    }
    return true;
}

void describe(png_image& image, int width, int height) {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
}
}  // namespace

namespace {
struct ReadCursor {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

struct Failure {
    char message[200];
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
    if (length > cursor->size - cursor->offset) png_error(png, "file cut short");
    std::memcpy(out, cursor->data + cursor->offset, length);
    cursor->offset += length;
}

void onError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message ? message : "libpng error");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}  // warnings (odd colour profiles) are not faults

// No C++ object lives across the setjmp below: libpng leaves by longjmp.
bool decodeInto(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& pixels,
                std::vector<png_bytep>& rows, png_uint_32& width, png_uint_32& height,
                Failure& failure) {
    ReadCursor cursor{data, size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, onError, onWarning);
    if (!png) {
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &cursor, readFromMemory);
    png_read_info(png, info);
    // The declared size is checked before a byte of pixels is allocated.
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        std::snprintf(failure.message, sizeof failure.message, "picture too large (%u x %u, at most %d a side)",
                      static_cast<unsigned>(width), static_cast<unsigned>(height), kMaxPictureSide);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Everything to 8-bit RGBA, values as stored: no gamma or colour-profile conversion.
    const png_byte colorType = png_get_color_type(png, info);
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // only where the file has no alpha
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4)
        png_error(png, "unexpected row layout");
    pixels.resize(static_cast<std::size_t>(width) * height * 4);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + static_cast<std::size_t>(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
}  // namespace

bool decodePng(const std::uint8_t* data, std::size_t size, Image& out, std::string* error) {
    out = Image{};
    if (!data || size == 0) {
        setError(error, "empty file");
        return false;
    }
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0, height = 0;
    Failure failure{};
    if (!decodeInto(data, size, pixels, rows, width, height, failure)) {
        setError(error, failure.message);
        return false;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.pixels = std::move(pixels);
    return true;
}

bool writePng(const std::string& path, int width, int height, const std::uint8_t* rgba,
              std::size_t stride, std::string* error) {
    if (!checkInput(width, height, rgba, stride, error)) return false;
    png_image image;
    describe(image, width, height);
    // For 8-bit formats the row stride counts bytes.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba, static_cast<png_int_32>(stride),
                                 nullptr)) {
        setError(error, image.message);
        png_image_free(&image);
        std::remove(path.c_str());
        return false;
    }
    png_image_free(&image);
    return true;
}

bool encodePng(int width, int height, const std::uint8_t* rgba, std::size_t stride,
               std::vector<std::uint8_t>& out, std::string* error) {
    out.clear();
    if (!checkInput(width, height, rgba, stride, error)) return false;
    png_image image;
    describe(image, width, height);
    png_alloc_size_t size = 0;
    // First call measures, second writes.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba, static_cast<png_int_32>(stride),
                                   nullptr)) {
        setError(error, image.message);
        png_image_free(&image);
        return false;
    }
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba,
                                   static_cast<png_int_32>(stride), nullptr)) {
        setError(error, image.message);
        png_image_free(&image);
        out.clear();
        return false;
    }
    out.resize(size);
    png_image_free(&image);
    return true;
}

}  // namespace vq
