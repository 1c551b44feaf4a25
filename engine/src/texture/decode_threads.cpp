#include "texture/decode_threads.h"

#include <algorithm>
#include <condition_variable>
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

// Outside the lock: the job is ours alone while Decoding.
void decode(Decode& job) {
    job.ok = decodePng(job.bytes, job.image, &job.error);
    job.bytes.clear();
    job.bytes.shrink_to_fit();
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
