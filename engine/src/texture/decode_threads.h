// The texture cache's decoding worker: pictures read on the main thread are decoded on one thread
// the engine owns (started with the first picture, joined at exit), and taken up by
// TextureCache::add. If no thread can be made, the main thread decodes them when it needs them.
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
    std::size_t size = 0;             // how many bytes it had, and their hash (hashBytes)
    std::uint64_t hash = 0;
    // Guarded by the worker's lock until the decode is done, then owned by the main thread.
    enum class State { Queued, Decoding, Done } state = State::Queued;
    bool ok = false;
    Image image;
    std::string error;
};

namespace detail {

// A hash of a file's bytes, to tell whether the file read again is the one read before. Not
// for storing: it depends on the CPU's byte order.
std::uint64_t hashBytes(const std::vector<std::uint8_t>& bytes);
// Decodes `job.bytes` into `job.image` (or `job.error`), notes their size and hash, frees them.
void decode(TextureCache::Decode& job);

// Queues `job` for the worker (started on first use). Never throws: without a worker the job
// waits for finishDecode.
void queueDecode(std::shared_ptr<TextureCache::Decode> job);
// Waits until `job` is decoded, decoding it on the calling thread if no thread has taken it yet.
void finishDecode(TextureCache::Decode& job);

}  // namespace detail
}  // namespace vq
