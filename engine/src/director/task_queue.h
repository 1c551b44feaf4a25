// Functions handed to the main thread from any thread (Director::runOnMainThread). Pushing
// locks; running swaps the queue out under the lock and runs it unlocked, so a task that queues
// another one puts it into the next frame.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace vq::detail {

class TaskQueue {
public:
    TaskQueue() {
        queued_.reserve(64);
        running_.reserve(64);
    }
    void push(std::function<void()> fn) {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.push_back(std::move(fn));
    }
    // Main thread: runs what was queued before this call, in order.
    void runQueued() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queued_.empty()) return;
            running_.swap(queued_);
        }
        for (auto& fn : running_) fn();
        running_.clear();
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> queued_;
    std::vector<std::function<void()>> running_;  // only touched on the main thread
};

}  // namespace vq::detail
