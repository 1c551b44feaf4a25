// The texture cache's decoding threads: pictures read on the main thread are decoded here, at most
// a few at a time, and taken up by TextureCache::add.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vq/texture.h"

namespace vq {

struct TextureCache::Decode {
    std::string path;                 // the file read, as it resolved then
    std::vector<std::uint8_t> bytes;  // its content, freed once decoded
    // Guarded by the threads' lock until the decode is done, then owned by the main thread.
    enum class State { Queued, Decoding, Done } state = State::Queued;
    bool ok = false;
    Image image;
    std::string error;
};

namespace detail {

// Queues `job` for a decoding thread; a thread is started if fewer than the most are running, and
// each ends when the queue is empty.
void queueDecode(std::shared_ptr<TextureCache::Decode> job);
// Waits until `job` is decoded, decoding it on the calling thread if no thread has taken it yet.
void finishDecode(TextureCache::Decode& job);

}  // namespace detail
}  // namespace vq
