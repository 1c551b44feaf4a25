// The settings store's writer thread. The store hands it the whole file's text after each set
// and goes on; the thread writes it durably (writeFileDurably: the backup, then the main file).
// Texts handed over while a write runs are coalesced: only the newest is written next, and it
// holds every value set before it. If no thread can be made the write runs on the caller's
// thread, as it did before there was a writer.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vq::detail {

class StoreWriter {
public:
    // What became of the writes up to and including number `upTo` (the ones before it that were
    // coalesced share its result).
    struct Result {
        std::uint64_t upTo = 0;
        bool ok = false;
        std::string error;
    };

    StoreWriter() = default;
    ~StoreWriter() { stop(); }
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    // Queues `text` as the content of `path` (and of `path`.bak) for write number `number`, which
    // grows with every call. Never waits for the disk, only for the lock.
    void submit(const std::string& path, std::string text, std::uint64_t number);
    // Waits until every write submitted so far is done.
    void waitIdle();
    // Moves the results that came in since the last call into `out`, oldest first. Cheap when
    // there are none (one atomic load).
    void takeResults(std::vector<Result>& out);
    // Finishes what was submitted and ends the thread; a later submit starts a new one.
    void stop();

    // Tests only: runs on the writer before each write, so a test can hold the disk back.
    static void setGateForTesting(std::function<void()> gate);

private:
    void run();
    // True if the thread runs in this process; a child made by fork() has none and forgets it.
    bool haveThread();
    static void write(const std::string& path, const std::string& text, std::uint64_t number,
                      Result& result);

    std::mutex mutex_;
    std::condition_variable wake_;  // a text came, or stop
    std::condition_variable idle_;  // a write finished
    std::unique_ptr<std::thread> thread_;
    pid_t threadProcess_ = 0;  // the process that made thread_
    bool queued_ = false;  // path_ / text_ / number_ wait for the thread
    bool busy_ = false;    // the thread is writing
    bool stopping_ = false;
    std::string path_, text_;
    std::uint64_t number_ = 0;
    std::vector<Result> results_;
    std::atomic<bool> haveResults_{false};
};

}  // namespace vq::detail
