// What an action may change on a node, as bits: twins stepped two ways compare equal only if
// every number is the same to the bit (tests/engine/action_test.cpp, tests/fuzz/actions_fuzz.cpp).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "vq/node.h"

namespace vq::test {

inline std::uint32_t bits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Position, angle, scales and opacity.
inline std::vector<std::uint32_t> looks(const Node* n) {
    return {bits(n->position().x), bits(n->position().y), bits(n->rotation()), bits(n->scaleX()),
            bits(n->scaleY()), n->opacity()};
}

}  // namespace vq::test
