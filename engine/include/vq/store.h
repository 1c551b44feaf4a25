// The key-value settings store: integers and booleans under plain keys, kept in one file in the
// writable folder ("settings.vqs" unless open() names another).
//
// Every set is on disk when it returns: the whole store is written to a new file, synced and
// renamed over the old one, first for the backup copy (<file>.bak), then for the main file. A main
// file that is cut short or damaged is reported once in the log and the backup is used (or the
// store starts empty if there is no good backup); the main file is then rewritten from it. Only a
// regular file of at most 4 MiB is read, without ever blocking; anything else at the name is a
// damaged file. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

class SettingsStore {
public:
    enum class Type { Integer, Bool };

    struct Entry {
        std::string key;
        Type type = Type::Integer;
        int value = 0;  // booleans are 0 or 1
        // "3", "-12", "true", "false"
        std::string jsonValue() const;
    };

    // Called after each set with the key and the value as JSON text.
    using WriteHook = std::function<void(const std::string& key, const std::string& jsonValue)>;

    // Created on first use, never destroyed.
    static SettingsStore& instance();

    // Keys: 1 to 255 letters, digits, '_', '-' or '.'. Any other key is logged once and ignored
    // (reads give the default). A key holding the other type reads as the default.
    int getInteger(std::string_view key, int defaultValue = 0);
    bool getBool(std::string_view key, bool defaultValue = false);
    void setInteger(std::string_view key, int value);
    void setBool(std::string_view key, bool value);
    bool has(std::string_view key);
    // Every entry, sorted by key.
    std::vector<Entry> entries();

    // Loads the store from `path`, dropping what was open. Without a call to open(), the first use
    // opens FileUtils' writablePath() + "settings.vqs".
    void open(const std::string& path);
    // Forgets the values in memory; the next use opens again (lazily, at the default path).
    void close();
    // close() then open() on the same file: what a restart sees.
    void reload();
    // The file in use, "" while closed.
    const std::string& path() const { return path_; }

    void setWriteHook(WriteHook hook) { hook_ = std::move(hook); }

private:
    SettingsStore() = default;
    void ensureOpen();
    void load();
    bool checkKey(std::string_view key);
    void set(std::string_view key, Type type, int value);
    bool save(bool backupToo);

    std::string path_;
    bool open_ = false;
    bool dirty_ = false;        // the last save failed: the next set writes even if nothing changed
    bool saveLogged_ = false;   // a failing save is logged once until one succeeds
    std::map<std::string, Entry, std::less<>> values_;  // Entry::key repeats the map key
    std::set<std::string, std::less<>> rejectedKeys_;
    WriteHook hook_;
};

// One program at a time on a data folder: an advisory lock (flock) on "<folder>/<name>.lock"
// (<name>: FileUtils' applicationName()), held until the process ends. The programs take it at
// start, before the store opens. True if this process holds it (now or from an earlier call for
// the same folder); false with the reason, e.g. "the data folder /x/ is in use by another program
// (pid 1234)". Makes the folder if needed.
bool lockDataFolder(const std::string& folder, std::string& error);

}  // namespace vq
