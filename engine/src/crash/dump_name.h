// Unique dump file names, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx.dmp" (a random UUID), made
// without allocation from the kernel's random source, or from process facts where it has none.
#pragma once

#include <cstddef>

namespace vq::detail {

constexpr std::size_t kDumpNameLength = 36 + 4;  // the UUID and ".dmp", without terminator

// Writes the name and a terminating zero: kDumpNameLength + 1 bytes.
void makeDumpName(char* out);

}  // namespace vq::detail
