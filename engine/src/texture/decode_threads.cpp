#include "texture/decode_threads.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace vq::detail {

namespace {

using Decode = TextureCache::Decode;

// One worker, started at the first picture and joined at exit. A picture the main thread needs
// before the worker took it is decoded by the main thread itself (finishDecode), so the two
// share a burst; if no thread can be made, the main thread decodes everything.
struct Worker {
    std::mutex mutex;
    std::condition_variable wake;     // a job came, or stop
    std::condition_variable decoded;  // a job is done
    std::deque<std::shared_ptr<Decode>> queue;
    std::unique_ptr<std::thread> thread;
    pid_t process = 0;  // the process that made `thread`: a forked child has no worker
    bool failed = false;  // no thread could be made: never try again
    bool stopping = false;
};

Worker& worker() {
    static Worker* w = new Worker;  // lives until the process ends, like the cache
    return *w;
}

void work() {
    Worker& w = worker();
    std::unique_lock<std::mutex> lock(w.mutex);
    for (;;) {
        w.wake.wait(lock, [&w] { return w.stopping || !w.queue.empty(); });
        if (w.stopping) return;  // at exit: what is queued is needed by no one any more
        std::shared_ptr<Decode> job = std::move(w.queue.front());
        w.queue.pop_front();
        job->state = Decode::State::Decoding;
        lock.unlock();
        decode(*job);
        lock.lock();
        job->state = Decode::State::Done;
        w.decoded.notify_all();
    }
}

void stopAtExit() {
    Worker& w = worker();
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        if (!w.thread || w.process != ::getpid()) return;
        w.stopping = true;
        w.wake.notify_one();
    }
    w.thread->join();
}

// Under the lock. True if the worker runs in this process, starting it if need be.
bool haveWorker(Worker& w) {
    if (w.thread && w.process != ::getpid()) {
        // Forked: the worker stayed in the parent; its object is let go, not destroyed.
        static_cast<void>(w.thread.release());
    }
    if (w.thread || w.failed) return w.thread != nullptr;
    try {
        w.thread = std::make_unique<std::thread>(work);
    } catch (const std::system_error&) {
        w.failed = true;
        return false;
    }
    w.process = ::getpid();
    static const bool registered = std::atexit(stopAtExit) == 0;
    static_cast<void>(registered);
    return true;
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
    Worker& w = worker();
    std::lock_guard<std::mutex> lock(w.mutex);
    // Without a worker the job waits in the queue for finishDecode, on the caller's thread.
    w.queue.push_back(std::move(job));
    if (haveWorker(w)) w.wake.notify_one();
}

void finishDecode(Decode& job) {
    Worker& w = worker();
    std::unique_lock<std::mutex> lock(w.mutex);
    if (job.state == Decode::State::Queued) {
        const auto it = std::find_if(w.queue.begin(), w.queue.end(), [&job](const auto& q) { return q.get() == &job; });
        if (it != w.queue.end()) w.queue.erase(it);
        job.state = Decode::State::Decoding;
        lock.unlock();
        decode(job);
        lock.lock();
        job.state = Decode::State::Done;
        return;
    }
    w.decoded.wait(lock, [&job] { return job.state == Decode::State::Done; });
}

}  // namespace vq::detail
