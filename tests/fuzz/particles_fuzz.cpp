// The particle description reader (the property-list reader under it included) on any text: a
// description or a refusal with a reason, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vq/particles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vq::ParticleDesc desc;
    std::string error;
    if (!vq::ParticleSystem::parse(text, desc, error) && error.empty()) std::abort();
    return 0;
}
