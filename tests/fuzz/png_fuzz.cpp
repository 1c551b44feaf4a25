// The PNG decoder on any bytes: a picture whose pixels fill exactly width x height x 4 bytes, or a
// refusal with a reason, never a crash or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vq/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vq::Image image;
    std::string error;
    if (!vq::decodePng(data, size, image, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
        std::abort();
    return 0;
}
