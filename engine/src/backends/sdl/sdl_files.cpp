#include "backends/sdl/sdl_files.h"

#include <SDL.h>

#include "files/read_whole.h"

namespace vq::detail {

namespace {

class RwopsReader final : public FileReader {
public:
    bool isFile(const std::string& path, std::string* problem) const override {
        SDL_RWops* rw = open(path, problem);
        if (!rw) return false;
        SDL_RWclose(rw);
        return true;
    }

    bool readAll(const std::string& path, std::size_t maxBytes, Buffer& out, std::string& problem) const override {
        SDL_RWops* rw = open(path, &problem);
        if (!rw) return false;
        const Sint64 size = SDL_RWsize(rw);  // -1 where the stream cannot tell
        bool ok = true;
        if (size > 0 && static_cast<std::uint64_t>(size) > maxBytes) {
            problem = tooLarge(static_cast<std::uint64_t>(size), maxBytes);
            ok = false;
        } else {
            auto read = [rw](char* into, std::size_t capacity) -> long {
                const std::size_t n = SDL_RWread(rw, into, 1, capacity);
                // SDL 2 tells an error from the end only through SDL_GetError; a short read
                // followed by nothing is the end.
                return static_cast<long>(n);
            };
            auto error = [] { return std::string(SDL_GetError()); };
            ok = readUpTo(out, size > 0 ? static_cast<std::size_t>(size) : 0, maxBytes, read, error, problem);
        }
        SDL_RWclose(rw);
        return ok;
    }

private:
    // A name that is on the file system (every name off a phone, and an absolute one on it) is
    // looked at first: a folder, a pipe or a device where a file should be is named for what it
    // is and never opened, since opening a pipe would wait for a writer. A relative name on a
    // phone is an asset; only the asset manager knows it.
    static SDL_RWops* open(const std::string& path, std::string* problem) {
        if (const char* kind = nonFileAt(path)) {
            if (problem) *problem = kind;
            return nullptr;
        }
        SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
        if (!rw && problem) *problem = "not found";
        return rw;
    }
};

}  // namespace

const FileReader& sdlFileReader() {
    static const RwopsReader reader;
    return reader;
}

}  // namespace vq::detail
