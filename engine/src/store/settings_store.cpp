#include "vq/store.h"

#include <cstdio>

#include "store/store_file.h"
#include "vq/files.h"
#include "vq/log.h"

namespace vq {

namespace {

constexpr char kDefaultFile[] = "settings.vqs";

bool validKey(std::string_view key) {
    if (key.empty() || key.size() > 255) return false;
    for (char c : key) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// The key as it can safely appear inside one log line.
std::string printable(std::string_view key) {
    std::string out;
    for (unsigned char c : key) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        }
    }
    return out;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A file that was there but bad (not one that could not be read) is moved out of the way.
bool movable(detail::ReadResult r) {
    return r == detail::ReadResult::Ok || r == detail::ReadResult::Damaged;
}

}  // namespace

std::string SettingsStore::Entry::jsonValue() const {
    if (type == Type::Bool) return value ? "true" : "false";
    return std::to_string(value);
}

SettingsStore& SettingsStore::instance() {
    static SettingsStore* store = new SettingsStore;  // lives until the process ends
    return *store;
}

int SettingsStore::getInteger(std::string_view key, int defaultValue) {
    ensureOpen();
    if (!checkKey(key)) return defaultValue;
    const auto it = values_.find(key);
    return it != values_.end() && it->second.type == Type::Integer ? it->second.value : defaultValue;
}

bool SettingsStore::getBool(std::string_view key, bool defaultValue) {
    ensureOpen();
    if (!checkKey(key)) return defaultValue;
    const auto it = values_.find(key);
    return it != values_.end() && it->second.type == Type::Bool ? it->second.value != 0 : defaultValue;
}

void SettingsStore::setInteger(std::string_view key, int value) { set(key, Type::Integer, value); }

void SettingsStore::setBool(std::string_view key, bool value) { set(key, Type::Bool, value ? 1 : 0); }

bool SettingsStore::has(std::string_view key) {
    ensureOpen();
    return checkKey(key) && values_.find(key) != values_.end();
}

std::vector<SettingsStore::Entry> SettingsStore::entries() {
    ensureOpen();
    std::vector<Entry> out;
    out.reserve(values_.size());
    for (const auto& kv : values_) out.push_back(kv.second);
    return out;
}

void SettingsStore::open(const std::string& path) {
    close();
    path_ = path;
    open_ = true;
    load();
}

void SettingsStore::close() {
    open_ = false;
    dirty_ = false;
    saveLogged_ = false;
    path_.clear();
    values_.clear();
    rejectedKeys_.clear();
}

void SettingsStore::reload() {
    const std::string path = path_;
    close();
    if (!path.empty()) open(path);
}

void SettingsStore::ensureOpen() {
    if (!open_) open(FileUtils::instance().writablePath() + kDefaultFile);
}

bool SettingsStore::checkKey(std::string_view key) {
    if (validKey(key)) return true;
    if (rejectedKeys_.find(key) == rejectedKeys_.end()) {
        rejectedKeys_.emplace(key);
        log("store: bad key \"%s\" (keys are letters, digits, '_', '-' and '.'), ignored",
            printable(key).c_str());
    }
    return false;
}

void SettingsStore::set(std::string_view key, Type type, int value) {
    ensureOpen();
    if (!checkKey(key)) return;
    auto it = values_.find(key);
    bool changed = true;
    if (it == values_.end()) {
        Entry entry;
        entry.key = std::string(key);
        entry.type = type;
        entry.value = value;
        values_.emplace(entry.key, entry);
    } else {
        changed = it->second.type != type || it->second.value != value;
        it->second.type = type;
        it->second.value = value;
    }
    if (changed || dirty_) save(true);
    if (hook_) {
        Entry shown;
        shown.type = type;
        shown.value = value;
        hook_(std::string(key), shown.jsonValue());
    }
}

// Backup first, then the main file, each replaced whole by rename: at every moment both names
// hold a complete file, and the backup is never older than the main file.
bool SettingsStore::save(bool backupToo) {
    const std::string folder = folderOf(path_);
    if (!folder.empty()) FileUtils::createDirectories(folder);
    const std::string text = detail::serializeSettings(values_);
    std::string error;
    const bool ok = (!backupToo || detail::writeFileDurably(path_ + ".bak", text, error)) &&
                    detail::writeFileDurably(path_, text, error);
    if (ok) {
        dirty_ = false;
        saveLogged_ = false;
        return true;
    }
    dirty_ = true;
    if (!saveLogged_) {
        saveLogged_ = true;
        log("store: %s: %s, the value is kept for this run only", path_.c_str(), error.c_str());
    }
    return false;
}

void SettingsStore::load() {
    values_.clear();
    detail::removeStaleTemporaries(path_);
    std::string text, problem;
    const detail::ReadResult main = detail::readFile(path_, text, problem);
    if (main == detail::ReadResult::Ok && detail::parseSettings(text, values_, problem)) return;

    // The main file is missing or unusable: look at the backup.
    const std::string backupPath = path_ + ".bak";
    std::string backupText, backupProblem;
    const detail::ReadResult backup = detail::readFile(backupPath, backupText, backupProblem);
    const bool backupGood = backup == detail::ReadResult::Ok &&
                            detail::parseSettings(backupText, values_, backupProblem);
    if (main == detail::ReadResult::Missing) {
        if (backupGood) {
            problem = "missing";
        } else {
            values_.clear();
            if (backup == detail::ReadResult::Missing) return;  // a fresh installation
            // Only a damaged backup is left: say so once, and move it out of the way.
            log("store: %s: %s, starting empty", backupPath.c_str(), backupProblem.c_str());
            if (movable(backup)) std::rename(backupPath.c_str(), (backupPath + ".bad").c_str());
            return;
        }
    }
    if (backupGood) {
        log("store: %s: %s, using the last good copy", path_.c_str(), problem.c_str());
        // What is not a file of ours (a folder, a FIFO) is kept for a look and cannot be renamed over.
        if (main == detail::ReadResult::Damaged) std::rename(path_.c_str(), (path_ + ".bad").c_str());
        save(false);  // put the good copy back in place so the next start is clean
        return;
    }
    values_.clear();
    log("store: %s: %s, starting empty", path_.c_str(), problem.c_str());
    // Keep the damaged files for inspection and out of the way of the next start.
    if (movable(main)) std::rename(path_.c_str(), (path_ + ".bad").c_str());
    if (movable(backup)) std::rename(backupPath.c_str(), (backupPath + ".bad").c_str());
}

}  // namespace vq
