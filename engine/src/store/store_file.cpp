/*
 * Turns the settings map into checksummed text and back, and moves that text to and from disk. On
 * a save, serializeSettings builds the whole text in memory and writeFileDurably puts it in place
 * through a temporary file. On a load, readFile sorts out what is at the path, then parseSettings
 * accepts the text as a whole or not at all. Apart from the CRC table, built once on first use, no
 * state is kept between calls, so choosing between main file and backup is left to SettingsStore.
 */
#include "store/store_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vq::detail {

namespace {

// The trailing space is part of the magic, so the version is whatever lies between it and the
// first newline.
constexpr char kMagic[] = "velquar-settings ";
constexpr char kVersion[] = "1";
// Cannot be mistaken for an entry, because parseEntry accepts only the types "int" and "bool".
constexpr char kCrcTag[] = "crc32 ";
// <file>.tmp-<pid>: two programs writing the same file never share a temporary name.
constexpr char kTempTag[] = ".tmp-";

// Entry i is the CRC remainder of the single byte i, worked out low bit first. For i = 128, seven
// shifts bring c to 1 and the eighth step gives 0xEDB88320.
struct CrcTable {
    std::uint32_t entries[256];
    CrcTable() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
    }
};

// Accepts the same characters as validKey in the settings store, and the two must stay in step: a
// key that can be stored but is refused here makes the whole file unreadable at the next load.
// Leaving out space and newline is what lets keys be written without escaping.
bool isKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// Eleven characters are enough for "-2147483648", the longest int, and short enough that strtoll
// cannot overflow, so the range test below sees the true value. A lone "-" is refused, and out is
// set only on success.
bool parseInt(const std::string& token, int& out) {
    if (token.empty() || token.size() > 11) return false;
    std::size_t i = token[0] == '-' ? 1 : 0;
    if (i == token.size()) return false;
    for (std::size_t k = i; k < token.size(); ++k)
        if (token[k] < '0' || token[k] > '9') return false;
    const long long v = std::strtoll(token.c_str(), nullptr, 10);
    if (v < -2147483648LL || v > 2147483647LL) return false;
    out = static_cast<int>(v);
    return true;
}

// Exactly eight digits of four bits each fill the 32 bits, so no shift loses a digit. Lower case
// is accepted too, though serializeSettings writes upper case.
bool parseHex32(const std::string& token, std::uint32_t& out) {
    if (token.size() != 8) return false;
    std::uint32_t v = 0;
    for (char c : token) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else return false;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    out = v;
    return true;
}

// One entry line without its '\n': "<type> <key> <value>".
bool parseEntry(const std::string& line, SettingsStore::Entry& entry) {
    // For "int KEY_A 12", a is 3 and b is 9, which gives "int", "KEY_A" and "12". A third space
    // anywhere refuses the line.
    const std::size_t a = line.find(' ');
    if (a == std::string::npos) return false;
    const std::size_t b = line.find(' ', a + 1);
    if (b == std::string::npos || line.find(' ', b + 1) != std::string::npos) return false;
    const std::string type = line.substr(0, a), key = line.substr(a + 1, b - a - 1),
                      value = line.substr(b + 1);
    if (key.empty() || key.size() > 255) return false;
    for (char c : key)
        if (!isKeyChar(c)) return false;
    entry.key = key;
    if (type == "int") {
        entry.type = SettingsStore::Type::Integer;
        return parseInt(value, entry.value);
    }
    if (type == "bool") {
        entry.type = SettingsStore::Type::Bool;
        if (value == "true") entry.value = 1;
        else if (value == "false") entry.value = 0;
        else return false;
        return true;
    }
    return false;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // The result is opened as a folder for syncing, so it must not be empty: a bare name gives
    // ".", and "/x" gives "/".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Reads errno, so it has to run before any close or unlink that could overwrite it.
std::string errnoText(const char* what) { return std::string(what) + " (" + std::strerror(errno) + ")"; }

}  // namespace

std::uint32_t crc32(const void* data, std::size_t size) {
    static const CrcTable table;
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t c = 0xFFFFFFFFu;
    // Each step uses the low byte of c, mixed with the next data byte, to pick a table entry, then
    // drops that byte. The nine bytes "123456789" give CBF43926, the usual check value for this
    // CRC.
    for (std::size_t i = 0; i < size; ++i) c = table.entries[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string serializeSettings(const StoredValues& values) {
    std::string text = std::string(kMagic) + kVersion + "\n";
    // The map's order fixes the order of the lines, so equal settings give identical bytes.
    for (const auto& [key, entry] : values) {
        text += entry.type == SettingsStore::Type::Bool ? "bool " : "int ";
        text += key;
        text += ' ';
        text += entry.jsonValue();
        text += '\n';
    }
    char crcLine[32];
    // The checksum is taken before its own line is appended, matching the range parseSettings
    // checks.
    std::snprintf(crcLine, sizeof crcLine, "%s%08X\n", kCrcTag,
                  static_cast<unsigned>(crc32(text.data(), text.size())));
    text += crcLine;
    return text;
}

bool parseSettings(const std::string& text, StoredValues& out, std::string& problem) {
    out.clear();
    const std::string magic = kMagic;
    if (text.empty()) {
        problem = "empty";
        return false;
    }
    if (text.compare(0, magic.size(), magic) != 0) {
        // A cut inside the first word still reads as a start of ours.
        const bool prefix = text.size() < magic.size() && magic.compare(0, text.size(), text) == 0;
        problem = prefix ? "truncated" : "not a settings file";
        return false;
    }
    const std::size_t headerEnd = text.find('\n');
    if (headerEnd == std::string::npos) {
        problem = "truncated";
        return false;
    }
    // The version is judged before the checksum, so a file of another format version is reported
    // as that and not as damage.
    const std::string version = text.substr(magic.size(), headerEnd - magic.size());
    if (version != kVersion) {
        problem = "unsupported version '" + version + "'";
        return false;
    }
    if (text.back() != '\n') {
        problem = "truncated";
        return false;
    }
    // The search starts before the final newline, to find the one that ends the line above. For
    // the 19-byte header alone there is none, npos + 1 wraps to 0, and the test below reports a
    // cut file.
    const std::size_t lastStart = text.rfind('\n', text.size() - 2) + 1;
    if (lastStart <= headerEnd) {  // the header is the only line
        problem = "truncated";
        return false;
    }
    const std::string last = text.substr(lastStart, text.size() - 1 - lastStart);
    // A file cut exactly at a line end still ends in a newline; the absent checksum line gives it
    // away.
    if (last.compare(0, sizeof kCrcTag - 1, kCrcTag) != 0) {
        problem = "truncated";
        return false;
    }
    std::uint32_t stored;
    if (!parseHex32(last.substr(sizeof kCrcTag - 1), stored)) {
        problem = "bad checksum line";
        return false;
    }
    // lastStart is both the offset of the checksum line and the number of bytes it covers.
    if (crc32(text.data(), lastStart) != stored) {
        problem = "checksum mismatch";
        return false;
    }
    // With no entries pos already equals lastStart, and the file is a valid empty store. Otherwise
    // the byte before lastStart is a newline, so each find in the loop succeeds.
    std::size_t pos = headerEnd + 1;
    int lineNumber = 2;
    while (pos < lastStart) {
        const std::size_t end = text.find('\n', pos);
        SettingsStore::Entry entry;
        // A repeated key is refused as well, since text written from a map cannot contain one. One
        // bad line discards the entries read so far, so the caller does not get a partial set.
        if (!parseEntry(text.substr(pos, end - pos), entry) || out.count(entry.key) != 0) {
            problem = "line " + std::to_string(lineNumber) + ": bad entry";
            out.clear();
            return false;
        }
        // The map key needs its own copy because entry, with its key inside, is moved into the
        // value.
        std::string key = entry.key;
        out.emplace(std::move(key), std::move(entry));
        pos = end + 1;
        ++lineNumber;
    }
    return true;
}

ReadResult readFile(const std::string& path, std::string& out, std::string& error) {
    out.clear();
    // Never blocks: a FIFO or a device where the file should be is refused, not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist
        // either. error stays untouched for Missing.
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
        error = errnoText("cannot read");
        return ReadResult::Failed;
    }
    // Asking the open descriptor, not the path, ensures the checks apply to the very file that is
    // read.
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        error = errnoText("cannot read");
        ::close(fd);
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        ::close(fd);
        return ReadResult::Damaged;
    }
    const std::string tooLarge = "too large (over " + std::to_string(kMaxSettingsFileSize) + " bytes)";
    if (st.st_size > static_cast<off_t>(kMaxSettingsFileSize)) {
        error = tooLarge;
        ::close(fd);
        return ReadResult::Damaged;
    }
    out.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errnoText("cannot read");
            ::close(fd);
            out.clear();
            return ReadResult::Failed;
        }
        if (n == 0) break;
        out.append(chunk, static_cast<std::size_t>(n));
        if (out.size() > kMaxSettingsFileSize) {  // it grew while being read
            error = tooLarge;
            ::close(fd);
            out.clear();
            return ReadResult::Damaged;
        }
    }
    ::close(fd);
    return ReadResult::Ok;
}

std::string temporaryName(const std::string& path) {
    return path + kTempTag + std::to_string(static_cast<long long>(::getpid()));
}

void removeStaleTemporaries(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    // SettingsStore writes both the main file and its ".bak", and each goes through its own
    // temporary name, such as "settings.vqs.tmp-4321" and "settings.vqs.bak.tmp-4321".
    const std::string prefixes[] = {base + kTempTag, base + ".bak" + kTempTag};
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        for (const std::string& prefix : prefixes) {
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string digits = name.substr(prefix.size());
            if (digits.empty() || digits.size() > 10 ||
                digits.find_first_not_of("0123456789") != std::string::npos)
                continue;
            // Signal 0 only asks whether the process exists. Pid 0 must be kept out because kill
            // would take it as the caller's own process group, and an error other than ESRCH, such
            // as EPERM, means the process is there.
            const long long pid = std::strtoll(digits.c_str(), nullptr, 10);
            // A writer that still runs owns its file; one that is gone was cut short.
            if (pid > 0 && pid <= INT_MAX && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                ::unlink((folder + name).c_str());
        }
    }
    ::closedir(dir);
}

bool writeFileDurably(const std::string& path, const std::string& content, std::string& error) {
    // Same limit as in readFile, so a file written here is not too large to load again. The
    // refusal comes before anything is created, which leaves the old file as it was.
    if (content.size() > kMaxSettingsFileSize) {
        error = "the store is full (over " + std::to_string(kMaxSettingsFileSize) + " bytes)";
        return false;
    }
    const std::string temp = temporaryName(path);
    // O_TRUNC clears a leftover of the same name, possible when an earlier process had the same
    // pid.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errnoText(("cannot create " + temp).c_str());
        return false;
    }
    std::size_t done = 0;
    // write may take only part of the data, so the loop goes on from done; an interrupted call is
    // simply repeated.
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errnoText(("cannot write " + temp).c_str());
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a power cut could leave the new
    // name on an empty or partial file.
    if (::fsync(fd) != 0) {
        error = errnoText(("cannot sync " + temp).c_str());
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    // Some file systems report a failed write only at close, so the old file is not replaced until
    // this succeeds.
    if (::close(fd) != 0) {
        error = errnoText(("cannot close " + temp).c_str());
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = errnoText(("cannot rename " + temp).c_str());
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself is durable only once the folder is synced.
    const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace vq::detail
