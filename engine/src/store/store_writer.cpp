#include "store/store_writer.h"

#include <unistd.h>

#include <system_error>

#include "store/store_file.h"
#include "vq/files.h"

namespace vq::detail {

namespace {

std::function<void()>& gate() {
    static std::function<void()> g;
    return g;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

void StoreWriter::setGateForTesting(std::function<void()> g) { gate() = std::move(g); }

// Backup first, then the main file, each replaced whole by rename: at every moment both names
// hold a complete file, and the backup is never older than the main file.
void StoreWriter::write(const std::string& path, const std::string& text, std::uint64_t number,
                        Result& result) {
    if (gate()) gate()();
    const std::string folder = folderOf(path);
    if (!folder.empty()) FileUtils::createDirectories(folder);
    result.upTo = number;
    result.error.clear();
    result.ok = writeFileDurably(path + ".bak", text, result.error) &&
                writeFileDurably(path, text, result.error);
}

bool StoreWriter::haveThread() {
    if (thread_ && threadProcess_ != ::getpid()) {
        // Forked: the thread stayed in the parent. Its object cannot be destroyed here (that would
        // end the process), so it is let go, and so is what it was doing.
        static_cast<void>(thread_.release());
        queued_ = busy_ = stopping_ = false;
    }
    return thread_ != nullptr;
}

void StoreWriter::submit(const std::string& path, std::string text, std::uint64_t number) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!haveThread()) {
        stopping_ = false;
        try {
            thread_ = std::make_unique<std::thread>([this] { run(); });
            threadProcess_ = ::getpid();
        } catch (const std::system_error&) {
            // No thread to be had: the caller writes, as every set did before the writer.
            lock.unlock();
            Result result;
            write(path, text, number, result);
            lock.lock();
            results_.push_back(std::move(result));
            haveResults_.store(true, std::memory_order_release);
            return;
        }
    }
    path_ = path;
    text_ = std::move(text);  // replaces a text not yet taken: the newer one holds it all
    number_ = number;
    queued_ = true;
    wake_.notify_one();
}

void StoreWriter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::string path, text;
    for (;;) {
        wake_.wait(lock, [this] { return queued_ || stopping_; });
        if (!queued_) break;  // stopping, and nothing left to write
        path.swap(path_);
        text.swap(text_);
        const std::uint64_t number = number_;
        queued_ = false;
        busy_ = true;
        lock.unlock();
        Result result;
        write(path, text, number, result);
        lock.lock();
        busy_ = false;
        results_.push_back(std::move(result));
        haveResults_.store(true, std::memory_order_release);
        idle_.notify_all();
    }
}

void StoreWriter::waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!haveThread()) return;
    idle_.wait(lock, [this] { return !queued_ && !busy_; });
}

void StoreWriter::takeResults(std::vector<Result>& out) {
    if (!haveResults_.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (Result& r : results_) out.push_back(std::move(r));
    results_.clear();
    haveResults_.store(false, std::memory_order_relaxed);
}

void StoreWriter::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!haveThread()) return;
        stopping_ = true;
        wake_.notify_one();
    }
    thread_->join();  // the thread writes what is queued before it ends
    std::lock_guard<std::mutex> lock(mutex_);
    thread_.reset();
    stopping_ = false;
}

}  // namespace vq::detail
