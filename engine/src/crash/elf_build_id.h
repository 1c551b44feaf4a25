// The GNU build id of an ELF file, read from its PT_NOTE segments with pread(2) into a small
// static buffer: async-signal-safe, and bounded so that a strange or truncated file only means
// "no id". Symbol files made by dump_syms are keyed by the same id.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vq::detail {

constexpr std::size_t kMaxBuildIdBytes = 64;

// Writes the id into `id` and its length into `length`; false if the file has none (or is not a
// 64-bit little-endian ELF file).
bool readElfBuildId(const char* path, std::uint8_t id[kMaxBuildIdBytes], std::size_t* length);

}  // namespace vq::detail
