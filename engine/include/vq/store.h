// The key-value settings store: integers and booleans under plain keys, kept in one file in the
// writable folder ("settings.vqs" unless open() names another).
//
// A set changes the value in memory at once and returns; the store's writer thread then writes
// the whole store to a new file, synced and renamed over the old one, first for the backup copy
// (<file>.bak), then for the main file. Sets that come while a write runs are written together
// by the next one. flush() waits for the writer; the platforms call it before the application
// goes to the background, and it runs at exit. A main file that is cut short or damaged is
// reported once in the log and the backup is used (or the store starts empty if there is no good
// backup); the main file is then rewritten from it. Only a regular file of at most 4 MiB is read,
// without ever blocking; anything else at the name is a damaged file. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

namespace detail { class StoreWriter; }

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

    // Called for each set, with the key and the value as JSON text, once the value is on disk.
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

    // The hook runs on the main thread, inside poll() or flush(), for each set whose value has
    // reached the disk, in the order of the sets; a set whose write failed gets no call.
    void setWriteHook(WriteHook hook) { hook_ = std::move(hook); }
    // How many sets were accepted (a frame-time log names the frames that set a value).
    std::uint64_t sets() const { return sets_; }

    // Waits until every value set so far is on disk (or its write has failed), then does what
    // poll() does. A frame never calls it; the platforms do before the background.
    void flush();
    // Without waiting: runs the hook for the writes finished so far and logs a failed one. The
    // director calls it at the start of every frame; it costs one atomic load when nothing came.
    void poll();

private:
    struct Report {
        std::uint64_t write = 0;  // the write that puts this set on disk
        std::string key, json;
    };
    SettingsStore();
    ~SettingsStore();
    void ensureOpen();
    void load();
    bool checkKey(std::string_view key);
    void set(std::string_view key, Type type, int value);
    void noteWrite(bool ok, const std::string& error);
    static void stopWriterAtExit();

    std::string path_;
    bool open_ = false;
    bool dirty_ = false;        // the last save failed: the next set writes even if nothing changed
    bool saveLogged_ = false;   // a failing save is logged once until one succeeds
    std::map<std::string, Entry, std::less<>> values_;  // Entry::key repeats the map key
    std::set<std::string, std::less<>> rejectedKeys_;
    WriteHook hook_;
    std::unique_ptr<detail::StoreWriter> writer_;
    std::uint64_t submitted_ = 0;  // writes handed to the writer, numbered from 1
    std::uint64_t settled_ = 0;    // the last write whose result poll() has seen
    std::vector<Report> reports_;  // sets whose hook waits for their write
    bool delivering_ = false;      // poll() is running the hook (which may set again)
    std::uint64_t sets_ = 0;
};

// One program at a time on a data folder: an advisory lock (flock) on "<folder>/<name>.lock"
// (<name>: FileUtils' applicationName()), held until the process ends. The programs take it at
// start, before the store opens. True if this process holds it (now or from an earlier call for
// the same folder); false with the reason, e.g. "the data folder /x/ is in use by another program
// (pid 1234)". Makes the folder if needed.
bool lockDataFolder(const std::string& folder, std::string& error);

}  // namespace vq
