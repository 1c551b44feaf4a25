// Input and custom events.
//
// Listeners are Refs retained by the dispatcher. A listener registered with scene-graph priority
// is tied to a node: it acts only while that node is running (on stage) and is dropped when the
// node is cleaned up or destroyed. Among scene-graph listeners the topmost node (drawn last) comes
// first. Fixed-priority listeners (lower value first) act whether or not a node is on stage; <0
// before the scene graph, >0 after it. Adding or removing listeners during a dispatch is safe:
// the change applies to the next dispatch, and a removed listener is not called again.
//
// Touch delivery for one touch phase: first the one-by-one listeners (buttons), topmost first;
// one that returns true from onTouchBegan captures that touch: its moves and end go only to it,
// and with swallow set no other listener sees the touch at all. Then the all-at-once listeners
// get the touches nobody swallowed. No touch is delivered while a scene fade is running, and
// the listeners of a scene on its way out (Director::isReplacingScene) hear neither touches nor
// keys.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vq/base.h"
#include "vq/math.h"

namespace vq {

class Node;

struct Touch {
    int id = 0;
    Vec2 location;       // design units
    Vec2 startLocation;  // where it began
    Vec2 previousLocation;
};

class Event {
public:
    enum class Type { Touch, Keyboard, Custom };
    explicit Event(Type type) : type_(type) {}
    virtual ~Event() = default;
    Type type() const { return type_; }
    // A listener may stop the event from reaching the listeners after it.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    Node* currentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* n) { currentTarget_ = n; }

private:
    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

class EventCustom : public Event {
public:
    explicit EventCustom(std::string name) : Event(Type::Custom), name_(std::move(name)) {}
    const std::string& eventName() const { return name_; }
    void setUserData(void* data) { userData_ = data; }
    void* userData() const { return userData_; }

private:
    std::string name_;
    void* userData_ = nullptr;
};

enum class KeyCode : int { Back = 6, Escape = 6, Enter = 35, Space = 59 };

class EventListener : public Ref {
public:
    enum class Kind { TouchOneByOne, TouchAllAtOnce, Keyboard, Custom };
    Kind kind() const { return kind_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    // The node it is tied to (scene-graph priority), or null.
    Node* node() const { return node_; }

protected:
    explicit EventListener(Kind kind) : kind_(kind) {}

private:
    friend class EventDispatcher;
    Kind kind_;
    bool enabled_ = true;
    bool registered_ = false;
    bool removed_ = false;
    Node* node_ = nullptr;  // not retained; the node drops its listeners when it goes
    int fixedPriority_ = 0;
    std::uint64_t order_ = 0;  // registration order, the tie-break between equal priorities
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    bool init() { return true; }
    EventListenerTouchOneByOne() : EventListener(Kind::TouchOneByOne) {}
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;
    void setSwallowTouches(bool on) { swallow_ = on; }
    bool swallowTouches() const { return swallow_; }

private:
    friend class EventDispatcher;
    bool swallow_ = false;
    std::vector<int> claimed_;  // ids of the touches this listener captured
};

class EventListenerTouchAllAtOnce : public EventListener {
public:
    static EventListenerTouchAllAtOnce* create();
    bool init() { return true; }
    EventListenerTouchAllAtOnce() : EventListener(Kind::TouchAllAtOnce) {}
    using Handler = std::function<void(const std::vector<Touch*>&, Event*)>;
    Handler onTouchesBegan, onTouchesMoved, onTouchesEnded, onTouchesCancelled;
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    bool init() { return true; }
    EventListenerKeyboard() : EventListener(Kind::Keyboard) {}
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
};

class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(std::string eventName, std::function<void(EventCustom*)> fn);
    bool init(std::string eventName, std::function<void(EventCustom*)> fn);
    EventListenerCustom() : EventListener(Kind::Custom) {}
    const std::string& eventName() const { return eventName_; }
    std::function<void(EventCustom*)> callback;

private:
    std::string eventName_;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class EventDispatcher {
public:
    void addListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void addListenerWithFixedPriority(EventListener* listener, int priority);
    void removeListener(EventListener* listener);
    // Drops every listener tied to `node` (not its children).
    void removeListenersForNode(Node* node);
    void removeAllListeners();
    std::size_t listenerCount() const;

    // Synchronous: every enabled listener for this name on stage has run when this returns.
    void dispatchCustomEvent(const std::string& name, void* userData = nullptr);
    void dispatchEvent(Event* event);
    // Platform input: touches in design units. Ignored while a scene fade runs; neither reaches
    // the nodes of a scene on its way out.
    void dispatchTouches(TouchPhase phase, const std::vector<Touch>& touches);
    void dispatchKey(KeyCode code, bool pressed);

    // Tools observe custom events (velquar-sim's "custom" event).
    using CustomHook = std::function<void(const std::string& name, void* userData)>;
    void setCustomEventHook(CustomHook hook) { customHook_ = std::move(hook); }

    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

private:
    struct Impl;
    // node: scene-graph priority (priority unused); null: fixed priority.
    void registerListener(EventListener* listener, Node* node, int priority);
    // The listeners of the given kinds (bit per Kind) that may act now, in priority order, in a
    // buffer of this dispatch depth.
    std::vector<EventListener*>& collect(int kindMask, const std::string* customName);
    void dispatchCustom(EventCustom* event);

    // The steps of one touch dispatch, in order.
    struct TouchBuffers;
    // Brings each touch's history (start, previous, current location) up to date by id and
    // copies it into `current`; an ended or cancelled touch leaves the history.
    void trackTouches(TouchPhase phase, const std::vector<Touch>& touches, std::vector<Touch>& current);
    // Keeps gestures that began under a scene fade unheard: false during a fade (ending the
    // captures), and after it drops from `current` the moves and ends of such gestures; false if
    // nothing is left to deliver.
    bool passFade(TouchPhase phase, const std::vector<Touch>& touches, std::vector<Touch>& current);
    // Gives each touch to the one-by-one listeners of `list`, topmost first, and appends to
    // `unswallowed` every touch that no swallowing capture kept.
    void deliverOneByOne(TouchPhase phase, const std::vector<EventListener*>& list,
                         std::vector<Touch>& current, std::vector<Touch*>& unswallowed);
    // Gives the unswallowed touches together to the all-at-once listeners of `list`.
    void deliverAllAtOnce(TouchPhase phase, const std::vector<EventListener*>& list,
                          const std::vector<Touch*>& unswallowed);
    // Forgets every capture of the touch id.
    void dropClaims(int touchId);
    // Still wanted at the moment of the call: not removed, enabled, its node on stage.
    static bool callable(const EventListener* listener);
    // Drops the references of removed listeners once no dispatch is running.
    void compact();
    Impl* impl_;
    CustomHook customHook_;
};

}  // namespace vq
