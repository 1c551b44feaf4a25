// The scheduler: per-frame update() calls and functions scheduled at an interval. Owned by the
// director's runtime (detail::scheduler()); nodes register through Node::scheduleUpdate/schedule.
//
// Both lists are reserved up front and reused, so a steady frame allocates nothing. Entries are
// only marked while a list is being stepped and compacted afterwards, so a call-back may
// unschedule anything (itself included) or remove its own node.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vq {
class Node;
}

namespace vq::detail {

class Scheduler {
public:
    Scheduler();
    ~Scheduler();

    void scheduleUpdate(Node* node, int priority);
    void unscheduleUpdate(Node* node);

    void schedule(Node* node, std::function<void(float)> fn, const std::string& key, float interval,
                  unsigned repeat, float delay, std::uint64_t frame);
    void unschedule(Node* node, const std::string& key);
    void unscheduleAll(Node* node);  // timers and the update
    bool isScheduled(const Node* node, const std::string& key) const;

    // Frame steps 3 and 4. `frame` is the frame being run: timers added during it wait for the next.
    void stepUpdates(float dt);
    void stepTimers(float dt, std::uint64_t frame);

    // Drops everything (Director::reset).
    void clear();

private:
    struct UpdateEntry {
        Node* node;
        int priority;
        std::uint64_t order;
        bool removed;
    };
    struct Timer {
        Node* target;
        std::string key;
        std::function<void(float)> fn;
        double interval;
        double delay;
        double elapsed;
        unsigned repeat;
        unsigned fired;
        bool useDelay;
        bool removed;
        std::uint64_t addedFrame;
    };

    void insertUpdate(const UpdateEntry& e);
    void markUpdateRemoved(Node* node);
    void removeTimer(Timer* t);
    void compactUpdates();
    void compactTimers();
    void tick(Timer* t, float dt);

    std::vector<UpdateEntry> updates_;  // sorted by (priority, order)
    std::vector<UpdateEntry> pendingUpdates_;  // requested while stepping; merged afterwards
    std::vector<Timer*> timers_;  // owned; in scheduling order
    std::uint64_t nextOrder_ = 0;
    bool steppingUpdates_ = false;
    bool steppingTimers_ = false;
    bool updatesDirty_ = false;
    bool timersDirty_ = false;
};

}  // namespace vq::detail
