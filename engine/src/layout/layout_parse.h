// The layout file reader, apart from node building so that it needs nothing but the text.
#pragma once

#include <string>

#include "vq/layout.h"

namespace vq::detail {

// Fills `root` from a layout file's text. On a problem returns false with the node path
// ("/", "/mainNode/btnQuit", "/mainNode/#2") and the problem text; `root` is then untouched.
[[nodiscard]] bool parseLayout(const std::string& text, NodeDesc& root, std::string& errorPath,
                             std::string& problem);

}  // namespace vq::detail
