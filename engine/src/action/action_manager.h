// The action manager: every running action with its target, stepped in the order the actions
// were started. One for the process, reached through the director's runtime
// (detail::actionManager(), director/runtime.h).
//
// It retains each action while it runs and releases it when it finishes or is stopped. Around
// each step it also retains the node, and keeps the reference of an action removed during its
// own step until the step returns, so a call-back that stops its own action or removes its own
// node (with clean-up) is safe: both live until the step returns. An action
// is started (startWithTarget) at its first step, which comes in the frame after runAction and
// only while its node is running; off stage it waits.
//
// Every call costs the same however many actions run: an action knows its entry, and a node the
// actions running on it. Removed entries are dropped in one pass once they are half of the list.
#pragma once

#include <cstdint>
#include <vector>

namespace vq {
class Action;
class Node;
}  // namespace vq

namespace vq::detail {

class ActionManager {
public:
    ActionManager();

    // `frame`: the current frame counter; the action gets its first step in a later frame.
    void add(Action* action, Node* target, std::uint64_t frame);
    // Stops `action` if it runs on `target` (on any node when target is null).
    void remove(Action* action, const Node* target = nullptr);
    void removeAllFromTarget(Node* target);
    bool contains(const Action* action) const;

    // Frame step 2.
    void step(float dt, std::uint64_t frame);

    void clear();

private:
    struct Entry {
        Action* action;  // null once removed (compacted after the step)
        Node* target;
        std::uint64_t addedFrame;
        bool started;
    };
    void removeAt(std::size_t i);
    // Drops the removed entries once they are many (never while stepping: indices are in use).
    void compactIfSparse();
    void compact();

    std::vector<Entry> entries_;
    std::size_t removed_ = 0;  // entries with a null action
    bool stepping_ = false;
    Action* stepped_ = nullptr;    // the action in its step now
    bool releaseStepped_ = false;  // it was removed meanwhile: released when the step returns
};

}  // namespace vq::detail
