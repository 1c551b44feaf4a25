// Finding and reading the package's files, and the folder for data the game stores.
//
// Search paths: one root, then the paths the game adds, in the order added. The root is the
// default resource folder when the platform or the tool that starts the engine set one, else ""
// (the current folder); never both, so a stray file where the program runs never shadows a
// resource. A relative added path is looked up under the root ("res" gives <root>/res/); an
// absolute one is used as it is. Lookups are plain: names are the package's own resource names.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vq {

// Where the package's files are read from. The file system's reader is the default; the SDL
// platform puts in one that reads through SDL's RWops, which on a phone finds a relative name in
// the APK's assets (engine/src/backends/sdl/sdl_files.cpp). Both refuse anything but a regular
// file, name what stands there instead, and never open a pipe or a device.
class FileReader {
public:
    // Where a read puts the bytes: resize(n) makes room for n and returns the start.
    class Buffer {
    public:
        virtual char* resize(std::size_t size) = 0;

    protected:
        ~Buffer() = default;
    };
    // True if `path` names a regular file that can be opened; else false and, when asked,
    // `problem` says why ("not found", "is a directory", ...).
    virtual bool isFile(const std::string& path, std::string* problem) const = 0;
    // Reads all of `path`, at most `maxBytes` (one byte more is read to catch a file that grew);
    // false with `problem` set when it cannot, or the file is larger. Leaves `out` at the size read.
    virtual bool readAll(const std::string& path, std::size_t maxBytes, Buffer& out, std::string& problem) const = 0;

protected:
    ~FileReader() = default;
};

class FileUtils {
public:
    // Created on first use, never destroyed.
    static FileUtils& instance();

    // The folder the package's resources live in (the platform or tool sets it once at start-up);
    // a relative one is taken from the current folder at the call. Until one is set, the current
    // folder is the default; once set, the current folder is not searched.
    void setDefaultResourceRoot(const std::string& dir);
    const std::string& defaultResourceRoot() const { return root_; }

    // Appends a search path after the defaults and the paths added before.
    void addSearchPath(const std::string& path);
    // Every folder searched, in order, each ending in '/' (the current folder is "").
    std::vector<std::string> searchPaths() const;

    // The first existing regular file named `filename` along the search paths, or "" if none.
    // An absolute name is checked as it is.
    std::string fullPathFor(const std::string& filename) const;
    bool exists(const std::string& filename) const { return !fullPathFor(filename).empty(); }
    // Why fullPathFor finds nothing, for a log line: "not found", or what stands at the first
    // place searched where something does ("is a directory", "is a device", "is a pipe", ...).
    std::string missingReason(const std::string& filename) const;

    // Whole-file reads through fullPathFor, of at most `maxBytes`. False (and `out` emptied) if
    // the file is missing, not a regular file, larger than that or cannot be read; `problem`
    // then says which, for the caller's log line under its own module tag. Never opens a pipe or
    // device put where a file should be.
    static constexpr std::size_t kMaxReadBytes = 64u << 20;
    [[nodiscard]] bool readText(const std::string& filename, std::string& out,
                                std::string* problem = nullptr,
                                std::size_t maxBytes = kMaxReadBytes) const;
    [[nodiscard]] bool readBytes(const std::string& filename, std::vector<std::uint8_t>& out,
                                 std::string* problem = nullptr,
                                 std::size_t maxBytes = kMaxReadBytes) const;

    // The application's name on disk: the name of its data folder (below) and of that folder's
    // lock (lockDataFolder). The application hands it over as its library loads, before any
    // host asks for the data folder; kDefaultApplicationName until then. One folder name: empty,
    // ".", ".." or a name with a '/' is logged and changes nothing.
    static constexpr const char* kDefaultApplicationName = "vq";
    void setApplicationName(const std::string& name);
    const std::string& applicationName() const { return appName_; }

    // The folder for stored data, ending in '/', created on first call:
    // the one set with setWritablePath(), else $XDG_DATA_HOME/<name>/, else
    // ~/.local/share/<name>/, else (no home at all) <name>-data/ in the current folder, <name>
    // being applicationName(). A folder that cannot be created is logged once.
    std::string writablePath();
    void setWritablePath(const std::string& dir);

    // The reader every lookup and read goes through; null puts back the file system's. The
    // reader must outlive its use. Set it before threads read.
    void setReader(const FileReader* reader);

    // mkdir -p; true if the folder exists afterwards.
    static bool createDirectories(const std::string& dir);

    // Back to the start-up state: no root, no added paths, default writable folder. The
    // application's name stays: it was handed over once, when the library loaded. For tests.
    void reset();

private:
    FileUtils() = default;
    template <class Container>
    bool read(const std::string& filename, Container& out, std::string* problem, std::size_t maxBytes) const;

    const FileReader& reader() const;

    const FileReader* reader_ = nullptr;  // null: the file system's
    std::string appName_ = kDefaultApplicationName;
    std::string root_;                 // "" or ending in '/'
    std::vector<std::string> added_;   // as given, ending in '/'
    std::string writableOverride_;     // "" or ending in '/'
    std::string writableLogged_;       // the folder whose creation failure was logged
};

}  // namespace vq
