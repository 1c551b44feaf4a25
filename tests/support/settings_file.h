// Settings files made by hand for tests, independent of the engine's writer: CRC-32 computed bit
// by bit (as zip and PNG use it) and the checksum line appended.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace testsupport {

inline std::uint32_t referenceCrc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// `body` (the header line and the entries) with its checksum line.
inline std::string withChecksum(const std::string& body) {
    char line[32];
    std::snprintf(line, sizeof line, "crc32 %08X\n", static_cast<unsigned>(referenceCrc32(body)));
    return body + line;
}

}  // namespace testsupport
