// The layout reader on any text: it returns true or false with a problem, never crashes, and a
// refusal names a node path and a problem.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layout/layout_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vq::NodeDesc root;
    std::string path, problem;
    if (!vq::detail::parseLayout(text, root, path, problem) && (path.empty() || problem.empty()))
        std::abort();  // a refusal that says nothing
    return 0;
}
