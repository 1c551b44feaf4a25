// The settings file format and the crash-safe file write behind SettingsStore.
//
//   velquar-settings 1
//   bool KEY_GAME_SOUND true
//   int KEY_HIGHEST_SCORE 12
//   crc32 63E1AA8A
//
// Entries are sorted by key. The last line holds the CRC-32 (IEEE, as in zip and PNG) of every
// byte before it, in 8 hex digits; every line, the last included, ends in '\n'.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "vq/store.h"

namespace vq::detail {

using StoredValues = std::map<std::string, SettingsStore::Entry, std::less<>>;

std::uint32_t crc32(const void* data, std::size_t size);

std::string serializeSettings(const StoredValues& values);
// False with a short description of the problem ("truncated", "checksum mismatch", …).
bool parseSettings(const std::string& text, StoredValues& out, std::string& problem);

enum class ReadResult { Ok, Missing, Failed };
ReadResult readFile(const std::string& path, std::string& out, std::string& error);

// Writes `content` to path + ".tmp" in the same folder, syncs it, renames it over `path` and syncs
// the folder. Either the old or the new file is at `path` whatever happens. False with the reason.
bool writeFileDurably(const std::string& path, const std::string& content, std::string& error);

}  // namespace vq::detail
