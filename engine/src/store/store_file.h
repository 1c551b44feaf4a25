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
[[nodiscard]] bool parseSettings(const std::string& text, StoredValues& out, std::string& problem);

// The largest settings file read or written: far above what the game stores (a few hundred
// bytes), far below what would hurt to hold in memory.
constexpr std::size_t kMaxSettingsFileSize = 4u << 20;

// Ok: `out` holds the file. Missing: no file. Damaged: something is there that cannot be ours (not
// a regular file, too large), `error` says what. Failed: it cannot be read, `error` says why.
// Never blocks on a FIFO or a device.
enum class ReadResult { Ok, Missing, Damaged, Failed };
[[nodiscard]] ReadResult readFile(const std::string& path, std::string& out, std::string& error);

// The temporary file a write of `path` by this process goes through: path + ".tmp-<pid>".
std::string temporaryName(const std::string& path);
// Removes the temporary files of `path` (and of its backup) left by writers that no longer run.
void removeStaleTemporaries(const std::string& path);

// Writes `content` to temporaryName(path) in the same folder, syncs it, renames it over `path` and
// syncs the folder. Either the old or the new file is at `path` whatever happens. False with the
// reason; content over kMaxSettingsFileSize is refused ("the store is full …").
[[nodiscard]] bool writeFileDurably(const std::string& path, const std::string& content, std::string& error);

}  // namespace vq::detail
