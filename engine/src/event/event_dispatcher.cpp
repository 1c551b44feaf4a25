// The event dispatcher: listeners in registration order, sorted per dispatch into priority
// order (fixed < 0, then the scene graph topmost first, then fixed >= 0).
//
// Safety during a dispatch: each dispatch sorts into its own buffer (one per nesting depth,
// reused, so steady input allocates nothing). Removal during a dispatch only marks the listener;
// the dispatcher keeps its reference until the outermost dispatch ends, so marked listeners in a
// buffer stay valid and are skipped. Listeners added during a dispatch are not in its buffer.
// Around each call the listener's node is retained: a handler may remove its own node.
#include "vq/event.h"

#include <algorithm>
#include <memory>

#include "vq/director.h"
#include "vq/log.h"
#include "vq/node.h"
#include "vq/scene.h"
#include "vq/session_log.h"

namespace vq {

namespace detail {
// The renderer's drawing order (render/draw_tree.cpp): children with z < 0, the node itself,
// then the other children, each group in child order. Later means nearer the top.
void assignEventOrder(Node* root, unsigned& counter) {
    const std::vector<Node*>& children = root->children_;
    std::size_t i = 0;
    for (; i < children.size() && children[i]->z_ < 0; ++i) assignEventOrder(children[i], counter);
    root->eventOrder_ = ++counter;
    for (; i < children.size(); ++i) assignEventOrder(children[i], counter);
}
}  // namespace detail

struct EventDispatcher::TouchBuffers {
    std::vector<Touch> current;
    std::vector<Touch*> unswallowed;
};

struct EventDispatcher::Impl {
    std::vector<EventListener*> listeners;  // retained; registration order
    std::vector<std::unique_ptr<std::vector<EventListener*>>> buffers;  // one per depth
    std::vector<EventListener*> releasing;
    std::uint64_t nextOrder = 0;
    int depth = 0;
    bool dirty = false;
    bool compacting = false;

    // Touches currently down, by id.
    std::vector<Touch> down;
    // Ids of touches that began during a fade: the rest of such a gesture reaches nobody either.
    std::vector<int> fadeBlocked;
    // The touches of one dispatch and those nobody swallowed, one pair per nesting depth
    // (a handler may dispatch touches itself), reused so that input allocates nothing.
    std::vector<std::unique_ptr<TouchBuffers>> touchBuffers;
    int touchDepth = 0;

    Impl() {
        listeners.reserve(256);
        releasing.reserve(64);
        down.reserve(10);
        fadeBlocked.reserve(10);
        touchBuffer(0);
    }

    std::vector<EventListener*>& buffer(int d) {
        while (int(buffers.size()) <= d) {
            buffers.push_back(std::make_unique<std::vector<EventListener*>>());
            buffers.back()->reserve(256);
        }
        return *buffers[std::size_t(d)];
    }

    TouchBuffers& touchBuffer(int d) {
        while (int(touchBuffers.size()) <= d) {
            touchBuffers.push_back(std::make_unique<TouchBuffers>());
            touchBuffers.back()->current.reserve(10);
            touchBuffers.back()->unswallowed.reserve(10);
        }
        return *touchBuffers[std::size_t(d)];
    }
};

namespace {

int group(const EventListener* l, int fixedPriority) {
    if (l->node()) return 1;
    return fixedPriority < 0 ? 0 : 2;
}

// The one find/erase idiom of the touch code.
bool contains(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

template <class T, class Pred>
void eraseIf(std::vector<T>& v, Pred pred) {
    v.erase(std::remove_if(v.begin(), v.end(), pred), v.end());
}

void eraseId(std::vector<int>& ids, int id) {
    eraseIf(ids, [id](int x) { return x == id; });
}

bool isEnding(TouchPhase phase) { return phase == TouchPhase::Ended || phase == TouchPhase::Cancelled; }

// A scene on its way out hears no more input: touches and keys pass by the listeners of its
// nodes (listeners of a fixed priority belong to no scene and still hear them).
bool heldByLeavingScene(const EventListener* l) {
    return l->node() && Director::instance().isReplacingScene();
}

}  // namespace

EventDispatcher::EventDispatcher() : impl_(new Impl) {}

EventDispatcher::~EventDispatcher() {
    removeAllListeners();
    delete impl_;
}

// --- Registration ---

void EventDispatcher::addListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (node) registerListener(listener, node, 0);
}

void EventDispatcher::addListenerWithFixedPriority(EventListener* listener, int priority) {
    registerListener(listener, nullptr, priority);
}

void EventDispatcher::registerListener(EventListener* listener, Node* node, int priority) {
    if (!listener) return;
    if (listener->registered_ && !listener->removed_) {
        log("event: a listener was registered twice; ignored");
        return;
    }
    // One removed during this dispatch is still in the list (and still retained): it comes back.
    if (!listener->registered_) {
        listener->retain();
        listener->registered_ = true;
        impl_->listeners.push_back(listener);
    }
    listener->removed_ = false;
    listener->node_ = node;
    listener->fixedPriority_ = priority;
    listener->order_ = impl_->nextOrder++;
    if (node) ++node->listenerCount_;
}

void EventDispatcher::removeListener(EventListener* listener) {
    if (!listener || !listener->registered_ || listener->removed_) return;
    listener->removed_ = true;
    if (listener->node_) --listener->node_->listenerCount_;
    listener->node_ = nullptr;
    impl_->dirty = true;
    compact();
}

void EventDispatcher::removeListenersForNode(Node* node) {
    if (!node || node->listenerCount_ == 0) return;
    for (EventListener* l : impl_->listeners) {
        if (l->removed_ || l->node_ != node) continue;
        l->removed_ = true;
        l->node_ = nullptr;
        --node->listenerCount_;
        impl_->dirty = true;
    }
    compact();
}

void EventDispatcher::removeAllListeners() {
    for (EventListener* l : impl_->listeners) {
        if (l->removed_) continue;
        l->removed_ = true;
        if (l->node_) --l->node_->listenerCount_;
        l->node_ = nullptr;
        impl_->dirty = true;
    }
    compact();
}

std::size_t EventDispatcher::listenerCount() const {
    std::size_t n = 0;
    for (const EventListener* l : impl_->listeners) n += !l->removed_;
    return n;
}

void EventDispatcher::compact() {
    Impl& im = *impl_;
    if (im.depth > 0 || im.compacting) return;
    im.compacting = true;
    // Releasing a listener may destroy what its handler captured (nodes), whose destructors
    // remove more listeners: those are marked and picked up by the next round.
    while (im.dirty) {
        im.dirty = false;
        im.releasing.clear();
        std::size_t out = 0;
        for (EventListener* l : im.listeners) {
            if (l->removed_) im.releasing.push_back(l);
            else im.listeners[out++] = l;
        }
        im.listeners.resize(out);
        for (EventListener* l : im.releasing) {
            l->registered_ = false;
            l->removed_ = false;
            l->release();
        }
        im.releasing.clear();
    }
    im.compacting = false;
}

// --- Dispatch ---

std::vector<EventListener*>& EventDispatcher::collect(int kindMask, const std::string* name) {
    Impl& im = *impl_;
    std::vector<EventListener*>& out = im.buffer(im.depth);
    out.clear();
    bool sceneGraph = false;
    for (EventListener* l : im.listeners) {
        if (l->removed_ || !l->isEnabled() || !(kindMask & (1 << int(l->kind_)))) continue;
        if (name && static_cast<EventListenerCustom*>(l)->eventName() != *name) continue;
        if (l->node_) {
            if (!l->node_->isRunning()) continue;
            l->node_->eventOrder_ = 0;
            sceneGraph = true;
        }
        out.push_back(l);
    }
    if (out.empty()) return out;
    if (sceneGraph) {
        unsigned counter = 0;
        if (Scene* s = Director::instance().runningScene()) detail::assignEventOrder(s, counter);
    }
    std::sort(out.begin(), out.end(), [](const EventListener* x, const EventListener* y) {
        const int gx = group(x, x->fixedPriority_), gy = group(y, y->fixedPriority_);
        if (gx != gy) return gx < gy;
        if (gx == 1) {
            if (x->node_->eventOrder_ != y->node_->eventOrder_)
                return x->node_->eventOrder_ > y->node_->eventOrder_;  // topmost first
        } else if (x->fixedPriority_ != y->fixedPriority_) {
            return x->fixedPriority_ < y->fixedPriority_;
        }
        return x->order_ < y->order_;
    });
    return out;
}

namespace {

// Keeps the listener's node alive through the call.
class NodeGuard {
public:
    explicit NodeGuard(Node* n) : n_(n) { if (n_) n_->retain(); }
    ~NodeGuard() { if (n_) n_->release(); }
    NodeGuard(const NodeGuard&) = delete;
    NodeGuard& operator=(const NodeGuard&) = delete;
private:
    Node* n_;
};

}  // namespace

bool EventDispatcher::callable(const EventListener* l) {
    return !l->removed_ && l->isEnabled() && (!l->node_ || l->node_->isRunning());
}

void EventDispatcher::dispatchCustom(EventCustom* event) {
    if (customHook_) customHook_(event->eventName(), event->userData());
    Impl& im = *impl_;
    std::vector<EventListener*>& list =
        collect(1 << int(EventListener::Kind::Custom), &event->eventName());
    ++im.depth;
    for (EventListener* l : list) {
        if (!callable(l)) continue;
        auto* c = static_cast<EventListenerCustom*>(l);
        if (!c->callback) continue;
        NodeGuard guard(l->node());
        event->setCurrentTarget(l->node());
        c->callback(event);
        if (event->isStopped()) break;
    }
    --im.depth;
    compact();
}

void EventDispatcher::dispatchCustomEvent(const std::string& name, void* userData) {
    EventCustom event(name);
    event.setUserData(userData);
    dispatchCustom(&event);
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!event) return;
    if (event->type() == Event::Type::Custom) {
        dispatchCustom(static_cast<EventCustom*>(event));
        return;
    }
    log("event: dispatchEvent takes custom events; touches and keys have their own calls");
}

void EventDispatcher::dispatchKey(KeyCode code, bool pressed) {
    if (pressed) sessionLog().key(int(code));
    Impl& im = *impl_;
    std::vector<EventListener*>& list = collect(1 << int(EventListener::Kind::Keyboard), nullptr);
    Event event(Event::Type::Keyboard);
    ++im.depth;
    for (EventListener* l : list) {
        if (!callable(l) || heldByLeavingScene(l)) continue;
        auto* k = static_cast<EventListenerKeyboard*>(l);
        auto& handler = pressed ? k->onKeyPressed : k->onKeyReleased;
        if (!handler) continue;
        NodeGuard guard(l->node());
        event.setCurrentTarget(l->node());
        handler(code, &event);
        if (event.isStopped()) break;
    }
    --im.depth;
    compact();
}

void EventDispatcher::dropClaims(int id) {
    for (EventListener* l : impl_->listeners) {
        if (l->kind_ != EventListener::Kind::TouchOneByOne) continue;
        eraseId(static_cast<EventListenerTouchOneByOne*>(l)->claimed_, id);
    }
}

void EventDispatcher::trackTouches(TouchPhase phase, const std::vector<Touch>& touches,
                                   std::vector<Touch>& current) {
    std::vector<Touch>& down = impl_->down;
    for (const Touch& in : touches) {
        auto it = std::find_if(down.begin(), down.end(), [&](const Touch& t) { return t.id == in.id; });
        if (phase == TouchPhase::Began || it == down.end()) {
            // A move or end for an unknown id starts its history here.
            Touch t;
            t.id = in.id;
            t.location = t.startLocation = t.previousLocation = in.location;
            if (it == down.end()) {
                down.push_back(t);
            } else {
                *it = t;
            }
            current.push_back(t);
        } else {
            it->previousLocation = it->location;
            it->location = in.location;
            current.push_back(*it);
        }
    }
    if (isEnding(phase)) {
        for (const Touch& t : current) eraseIf(down, [&](const Touch& d) { return d.id == t.id; });
    }
}

bool EventDispatcher::passFade(TouchPhase phase, const std::vector<Touch>& touches,
                               std::vector<Touch>& current) {
    std::vector<int>& blocked = impl_->fadeBlocked;
    const bool ending = isEnding(phase);
    if (Director::instance().isInTransition()) {
        // Nobody hears touches during a fade; a capture made before it ends here.
        for (const Touch& t : current) {
            if (ending || phase == TouchPhase::Began) dropClaims(t.id);
            const bool known = contains(blocked, t.id);
            if (phase == TouchPhase::Began && !known) blocked.push_back(t.id);
            if (ending && known) eraseId(blocked, t.id);
        }
        return false;
    }
    if (blocked.empty()) return true;
    if (phase == TouchPhase::Began) {
        for (const Touch& t : current) eraseId(blocked, t.id);  // the id is reused by a new gesture
        return true;
    }
    // A gesture that began under the fade stays unheard after it: no move or end without a begin.
    eraseIf(current, [&](const Touch& t) { return contains(blocked, t.id); });
    if (ending)
        for (const Touch& t : touches) eraseId(blocked, t.id);
    return !current.empty();
}

void EventDispatcher::deliverOneByOne(TouchPhase phase, const std::vector<EventListener*>& list,
                                      std::vector<Touch>& current, std::vector<Touch*>& unswallowed) {
    for (Touch& touch : current) {
        Event event(Event::Type::Touch);
        bool swallowed = false;
        for (EventListener* l : list) {
            if (l->kind_ != EventListener::Kind::TouchOneByOne || !callable(l)) continue;
            auto* one = static_cast<EventListenerTouchOneByOne*>(l);
            std::vector<int>& claims = one->claimed_;
            if (phase != TouchPhase::Began && !contains(claims, touch.id)) continue;
            if (heldByLeavingScene(l)) {
                if (isEnding(phase)) eraseId(claims, touch.id);
                continue;
            }
            NodeGuard guard(l->node());
            event.setCurrentTarget(l->node());
            bool claimed = true;
            if (phase == TouchPhase::Began) {
                claimed = one->onTouchBegan && one->onTouchBegan(&touch, &event);
                if (claimed) claims.push_back(touch.id);
            } else {
                if (isEnding(phase)) eraseId(claims, touch.id);
                auto& handler = phase == TouchPhase::Moved   ? one->onTouchMoved
                                : phase == TouchPhase::Ended ? one->onTouchEnded
                                                             : one->onTouchCancelled;
                if (handler) handler(&touch, &event);
            }
            if (claimed && one->swallowTouches()) {
                swallowed = true;
                break;
            }
            if (event.isStopped()) break;
        }
        if (!swallowed) unswallowed.push_back(&touch);
    }
}

void EventDispatcher::deliverAllAtOnce(TouchPhase phase, const std::vector<EventListener*>& list,
                                       const std::vector<Touch*>& unswallowed) {
    if (unswallowed.empty()) return;
    Event event(Event::Type::Touch);
    for (EventListener* l : list) {
        if (l->kind_ != EventListener::Kind::TouchAllAtOnce || !callable(l) || heldByLeavingScene(l))
            continue;
        auto* all = static_cast<EventListenerTouchAllAtOnce*>(l);
        auto& handler = phase == TouchPhase::Began   ? all->onTouchesBegan
                        : phase == TouchPhase::Moved ? all->onTouchesMoved
                        : phase == TouchPhase::Ended ? all->onTouchesEnded
                                                     : all->onTouchesCancelled;
        if (!handler) continue;
        NodeGuard guard(l->node());
        event.setCurrentTarget(l->node());
        handler(unswallowed, &event);
        if (event.isStopped()) break;
    }
}

void EventDispatcher::dispatchTouches(TouchPhase phase, const std::vector<Touch>& touches) {
    Impl& im = *impl_;
    if (touches.empty()) return;
    if (im.touchDepth == 0) for (const Touch& t : touches) sessionLog().touch(phase, t.id, t.location);
    TouchBuffers& buffers = im.touchBuffer(im.touchDepth);
    std::vector<Touch>& current = buffers.current;
    current.clear();
    buffers.unswallowed.clear();

    trackTouches(phase, touches, current);
    if (!passFade(phase, touches, current)) return;
    if (phase == TouchPhase::Began)
        for (const Touch& t : current) dropClaims(t.id);  // stale claims of a reused id

    const int mask = (1 << int(EventListener::Kind::TouchOneByOne)) |
                     (1 << int(EventListener::Kind::TouchAllAtOnce));
    std::vector<EventListener*>& list = collect(mask, nullptr);
    ++im.depth;
    ++im.touchDepth;
    deliverOneByOne(phase, list, current, buffers.unswallowed);
    deliverAllAtOnce(phase, list, buffers.unswallowed);
    --im.touchDepth;
    --im.depth;
    compact();
}

}  // namespace vq
