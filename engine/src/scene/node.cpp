// Node: the scene graph's element. The tree (parent owns children), the transform, the
// lifecycle (onEnter/onExit/cleanup) and the doors to the scheduler, the action manager and
// the event dispatcher, which keep the per-frame state.
#include "vq/node.h"

#include <algorithm>
#include <cstddef>

#include "base/object_pool.h"
#include "director/runtime.h"
#include "math/sin_cos.h"
#include "vq/action.h"
#include "vq/director.h"
#include "vq/event.h"
#include "vq/log.h"
#include "vq/scene.h"

namespace vq {

namespace {

Node::StageHook stageHook = nullptr;

// Children in a snapshot, so that onEnter/onExit overrides may change the tree. Not a per-frame
// path (entering and leaving the stage), so the copy is acceptable.
std::vector<Node*> retainedSnapshot(const std::vector<Node*>& children) {
    std::vector<Node*> copy(children);
    for (Node* c : copy) c->retain();
    return copy;
}

void releaseAll(const std::vector<Node*>& nodes) {
    for (Node* n : nodes) n->release();
}

}  // namespace

Node::Node() {
    // The layout node.h promises the frame, on both CPUs (LP64 both) and with libstdc++ and libc++
    // alike (a vector's first two pointers are its begin and end in both). offsetof is exact for
    // this single-inheritance class on the compilers we build with.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr std::size_t line = detail::ObjectPool::kLine;
    static_assert(offsetof(Node, position_) + sizeof position_ <= line && offsetof(Node, actionCount_) < line,
                  "what actions write and the frame step reads is on the first line");
    static_assert(offsetof(Node, children_) + 2 * sizeof(void*) <= line, "the walk's first reads are on the first line");
    static_assert(offsetof(Node, world_) >= line && offsetof(Node, cos_) + sizeof cos_ <= 2 * line,
                  "the rest of what drawing reads is on the second line");
    static_assert(offsetof(Node, parent_) >= 2 * line, "the bookkeeping follows on the third line");
#pragma GCC diagnostic pop
#if defined(_LIBCPP_VERSION)
    static_assert(sizeof(Names) == 48, "libc++'s std::string is 24 bytes");
#else
    static_assert(sizeof(Names) == 64, "libstdc++'s std::string is 32 bytes");
#endif
}

const std::string& Node::noName() {
    static const std::string none;
    return none;
}

Node::~Node() {
    // A node only dies when nobody holds it, so it is off stage; what it still has registered
    // (an off-stage node with actions or listeners) goes now.
    detail::actionManager().removeAllFromTarget(this);
    detail::scheduler().unscheduleAll(this);
    if (listenerCount_ > 0) Director::instance().eventDispatcher().removeListenersForNode(this);
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
}

Node* Node::create() { return makeAutoreleased<Node>(); }

bool Node::init() { return true; }

// --- Tree ---

void Node::insertChild(Node* child) {
    // After every sibling of lower or equal z: equal z keeps the order of arrival.
    auto at = std::upper_bound(children_.begin(), children_.end(), child->z_,
                               [](int z, const Node* n) { return z < n->z_; });
    children_.insert(at, child);
}

void Node::addChild(Node* child, int z) {
    if (!child || child == this) return;
    if (child->parent_) {
        log("node: addChild: '%s' already has a parent; ignored", child->name().c_str());
        return;
    }
    child->retain();
    child->parent_ = this;
    child->worldDirty_ = true;  // under a new parent
    child->z_ = z;
    insertChild(child);
    if (child->listenerNodes_ > 0) {
        addListenerNodes(child->listenerNodes_);
        child->listenerTreeChanged();
    }
    if (running_ && !child->running_) child->enterTree();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    child->retain();  // lives through its onExit and clean-up even if nobody else holds it
    if (child->running_) child->exitTree();
    if (cleanup) child->cleanup();
    // onExit overrides may have changed the tree; find the child again.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) {
        children_.erase(it);
        if (child->listenerNodes_ > 0) {
            addListenerNodes(-int(child->listenerNodes_));
            child->listenerTreeChanged();
        }
        child->parent_ = nullptr;
        child->release();  // the parent's reference
    }
    child->release();
}

void Node::removeFromParent(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    while (!children_.empty()) removeChild(children_.back(), cleanup);
}

Node* Node::childByName(const std::string& name) const {
    for (Node* c : children_)
        if (c->name() == name) return c;
    return nullptr;
}

void Node::setZOrder(int z) {
    if (z == z_) return;
    z_ = z;
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_->insertChild(this);  // last among its new equals
    if (listenerNodes_ > 0) listenerTreeChanged();
}

void Node::addListenerNodes(int n) {
    for (Node* p = this; p; p = p->parent_)
        p->listenerNodes_ = static_cast<std::uint16_t>(int(p->listenerNodes_) + n);
}

void Node::listenerTreeChanged() const { Director::instance().eventDispatcher().sceneGraphChanged(); }

Scene* Node::scene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// --- Geometry ---

Affine Node::nodeToParent() const {
    if (!(rotation_ == sinCosAngle_)) {  // NaN is never the angle of the cache
        detail::sinCosDegrees(rotation_, sin_, cos_);
        sinCosAngle_ = rotation_;
    }
    const float s = sin_, c = cos_;
    // R maps (x, y) to (x cos + y sin, -x sin + y cos): clockwise with y up.
    Affine m;
    m.a = c * scaleX_;
    m.b = -s * scaleX_;
    m.c = s * scaleY_;
    m.d = c * scaleY_;
    const float ax = anchor_.x * contentSize_.width, ay = anchor_.y * contentSize_.height;
    m.tx = position_.x - (m.a * ax + m.c * ay);
    m.ty = position_.y - (m.b * ax + m.d * ay);
    return m;
}

Affine Node::nodeToWorld() const {
    Affine m = nodeToParent();
    for (const Node* p = parent_; p; p = p->parent_) m = p->nodeToParent() * m;
    return m;
}

Vec2 Node::worldPosition() const {
    return parent_ ? parent_->nodeToWorld().apply(position_) : position_;
}

Rect Node::boundingBox() const {
    return nodeToParent().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// --- Lifecycle ---

void Node::setStageHook(StageHook hook) { stageHook = hook; }

void Node::onEnter() { running_ = true; }  // from now on its actions, schedules, listeners act

void Node::onExit() { running_ = false; }

void Node::enterTree() {
    if (running_) return;
    retain();  // an onEnter may remove this node from its parent
    if (stageHook) stageHook(this, true);
    onEnter();
    if (!running_) {
        if (parent_ || scene() == this)
            log("node: '%s': onEnter override did not call Node::onEnter", name().c_str());
    } else if (!children_.empty()) {
        const std::vector<Node*> snapshot = retainedSnapshot(children_);
        for (Node* c : snapshot)
            if (c->parent_ == this && running_ && !c->running_) c->enterTree();
        releaseAll(snapshot);
    }
    release();
}

void Node::exitTree() {
    if (!running_) return;
    retain();
    if (!children_.empty()) {
        const std::vector<Node*> snapshot = retainedSnapshot(children_);
        for (Node* c : snapshot)
            if (c->parent_ == this && c->running_) c->exitTree();
        releaseAll(snapshot);
    }
    onExit();
    if (stageHook) stageHook(this, false);
    release();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAll();
    if (listenerCount_ > 0) Director::instance().eventDispatcher().removeListenersForNode(this);
    // Clean-up runs no game code besides overrides of cleanup(); index loop with a fresh size.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->cleanup();
}

// --- Scheduling ---

void Node::scheduleUpdate(int priority) { detail::scheduler().scheduleUpdate(this, priority); }

void Node::unscheduleUpdate() { detail::scheduler().unscheduleUpdate(this); }

void Node::schedule(std::function<void(float)> fn, const std::string& key, float interval,
                    unsigned repeat, float delay) {
    if (!fn) return;
    detail::scheduler().schedule(this, std::move(fn), key, interval, repeat, delay,
                                 Director::instance().totalFrames());
}

void Node::scheduleOnce(std::function<void(float)> fn, const std::string& key, float delay) {
    schedule(std::move(fn), key, 0, 0, delay);
}

void Node::unschedule(const std::string& key) { detail::scheduler().unschedule(this, key); }

void Node::unscheduleAll() { detail::scheduler().unscheduleAll(this); }

bool Node::isScheduled(const std::string& key) const {
    return detail::scheduler().isScheduled(this, key);
}

// --- Actions ---

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    detail::actionManager().add(action, this, Director::instance().totalFrames());
    return action;
}

void Node::stopAllActions() { detail::actionManager().removeAllFromTarget(this); }

// Only this node's own: an action handed in by mistake keeps running on its node.
void Node::stopAction(Action* action) { detail::actionManager().remove(action, this); }

std::size_t Node::numberOfRunningActions() const { return actionCount_; }

}  // namespace vq
