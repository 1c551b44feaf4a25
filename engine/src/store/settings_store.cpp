#include "vq/store.h"

#include <cstdio>
#include <cstdlib>

#include "store/store_file.h"
#include "store/store_writer.h"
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

SettingsStore::SettingsStore() : writer_(std::make_unique<detail::StoreWriter>()) {
    // What was set is on disk when the program ends by returning from main or by exit().
    std::atexit(&SettingsStore::stopWriterAtExit);
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::stopWriterAtExit() {
    SettingsStore& store = instance();
    store.writer_->stop();
    store.hook_ = nullptr;  // what it reaches may be gone by now
    store.poll();           // a failed last write still gets its log line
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
    flush();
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
    ++sets_;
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
    // A set that repeats what is stored writes nothing; its report waits for the write in flight.
    if (changed || dirty_) writer_->submit(path_, detail::serializeSettings(values_), ++submitted_);
    if (hook_) {
        Entry shown;
        shown.type = type;
        shown.value = value;
        reports_.push_back(Report{submitted_, std::string(key), shown.jsonValue()});
    }
}

void SettingsStore::noteWrite(bool ok, const std::string& error) {
    if (ok) {
        dirty_ = false;
        saveLogged_ = false;
        return;
    }
    dirty_ = true;  // the next set writes even if it changes nothing
    if (!saveLogged_) {
        saveLogged_ = true;
        log("store: %s: %s, the value is kept for this run only", path_.c_str(), error.c_str());
    }
}

void SettingsStore::flush() {
    writer_->waitIdle();
    poll();
}

void SettingsStore::poll() {
    if (delivering_) return;
    std::vector<detail::StoreWriter::Result> results;
    writer_->takeResults(results);
    if (results.empty() && (reports_.empty() || reports_.front().write > settled_)) return;
    delivering_ = true;
    std::size_t done = 0;
    // Each result covers the sets up to its write; those of a failed write never reached the disk.
    for (const detail::StoreWriter::Result& r : results) {
        noteWrite(r.ok, r.error);
        settled_ = r.upTo;
        for (; done < reports_.size() && reports_[done].write <= r.upTo; ++done) {
            if (!r.ok || !hook_) continue;
            const Report report = reports_[done];  // the hook may set, and so grow the list
            hook_(report.key, report.json);
        }
    }
    // Sets that repeated a value whose write had already come back.
    for (; done < reports_.size() && reports_[done].write <= settled_; ++done) {
        if (!hook_) continue;
        const Report report = reports_[done];
        hook_(report.key, report.json);
    }
    reports_.erase(reports_.begin(), reports_.begin() + static_cast<std::ptrdiff_t>(done));
    delivering_ = false;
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
        // Put the good copy back in place so the next start is clean (at open, not in a frame).
        std::string error;
        noteWrite(detail::writeFileDurably(path_, detail::serializeSettings(values_), error), error);
        return;
    }
    values_.clear();
    log("store: %s: %s, starting empty", path_.c_str(), problem.c_str());
    // Keep the damaged files for inspection and out of the way of the next start.
    if (movable(main)) std::rename(path_.c_str(), (path_ + ".bad").c_str());
    if (movable(backup)) std::rename(backupPath.c_str(), (backupPath + ".bad").c_str());
}

}  // namespace vq
