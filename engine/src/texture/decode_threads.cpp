#include "texture/decode_threads.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace vq::detail {

namespace {

using Decode = TextureCache::Decode;

// Enough to decode a screen's pictures side by side without crowding a phone's cores.
unsigned mostThreads() {
    static const unsigned most = std::clamp(std::thread::hardware_concurrency(), 2u, 5u) - 1;
    return most;
}

struct Threads {
    std::mutex mutex;
    std::condition_variable decoded;
    std::deque<std::shared_ptr<Decode>> queue;
    unsigned running = 0;
};

Threads& threads() {
    static Threads* t = new Threads;  // lives until the process ends, like the cache
    return *t;
}

void work() {
    Threads& t = threads();
    std::unique_lock<std::mutex> lock(t.mutex);
    while (!t.queue.empty()) {
        std::shared_ptr<Decode> job = std::move(t.queue.front());
        t.queue.pop_front();
        job->state = Decode::State::Decoding;
        lock.unlock();
        decode(*job);
        lock.lock();
        job->state = Decode::State::Done;
        t.decoded.notify_all();
    }
    --t.running;
}

}  // namespace

std::uint64_t hashBytes(const std::vector<std::uint8_t>& bytes) {
    // FNV-1a over 64-bit words, folded: a fraction of a millisecond for all the game's pictures.
    constexpr std::uint64_t kPrime = 0x100000001b3ull;
    std::uint64_t h = 0xcbf29ce484222325ull ^ bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, &bytes[i], 8);
        h = (h ^ word) * kPrime;
        h ^= h >> 29;
    }
    for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * kPrime;
    return h;
}

// Outside the lock when on a thread: the job is ours alone while Decoding.
void decode(Decode& job) {
    job.size = job.bytes.size();
    job.hash = hashBytes(job.bytes);
    job.ok = decodePng(job.bytes, job.image, &job.error);
    job.bytes.clear();
    job.bytes.shrink_to_fit();
}

void queueDecode(std::shared_ptr<Decode> job) {
    Threads& t = threads();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.queue.push_back(std::move(job));
    if (t.running < mostThreads()) {
        ++t.running;
        std::thread(work).detach();
    }
}

void finishDecode(Decode& job) {
    Threads& t = threads();
    std::unique_lock<std::mutex> lock(t.mutex);
    if (job.state == Decode::State::Queued) {
        const auto it = std::find_if(t.queue.begin(), t.queue.end(), [&job](const auto& q) { return q.get() == &job; });
        if (it != t.queue.end()) t.queue.erase(it);
        job.state = Decode::State::Decoding;
        lock.unlock();
        decode(job);
        lock.lock();
        job.state = Decode::State::Done;
        return;
    }
    t.decoded.wait(lock, [&job] { return job.state == Decode::State::Done; });
}

}  // namespace vq::detail
