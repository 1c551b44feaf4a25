// Nodes: the scene graph.
//
// Lifecycle contract (tested in tests/engine/node_test.cpp):
// - A parent retains its children; removeChild(child, cleanup=true) stops the child's actions,
//   unschedules its functions and drops its listeners, for the whole subtree, then releases it.
// - onEnter runs when a subtree joins the running scene: the node first, then its children.
//   onExit runs when it leaves: children first, then the node. The engine walks the subtree and
//   calls each node's onEnter/onExit, so the order holds for the whole body of an override. The
//   base marks the node running / not running: overrides must call it.
// - Actions, scheduled functions and listeners of a node act only while it is running (on stage).
// - Children are kept sorted by z-order, equal z in insertion order; higher z is drawn on top.
// - Changing the tree while it is being traversed (in a call-back, a listener, an action) is safe:
//   traversals work on a snapshot, and a removed node lives until the current call returns.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vq/base.h"
#include "vq/math.h"

namespace vq {

class Action;
class Canvas;
class EventDispatcher;
class Node;
class Scene;
namespace detail {
class ActionManager;
class Scheduler;
struct TreeDrawer;
void assignEventOrder(Node* root, unsigned& counter);
}  // namespace detail

class Node : public Ref {
public:
    static Node* create();
    virtual bool init();

    // The class shown by tools (velquar-sim's tree): "Node", "Sprite", "Label", ...
    virtual const char* className() const { return "Node"; }
    // The custom class a layout gave this node (its reader's class), or "".
    const std::string& customClassName() const { return names_ ? names_->customClass : noName(); }
    void setCustomClassName(std::string name) {
        if (names_ || !name.empty()) names().customClass = std::move(name);
    }

    // --- Transform and look ---
    void setPosition(Vec2 p) { position_ = p; dirty(); }
    void setPosition(float x, float y) { setPosition({x, y}); }
    Vec2 position() const { return position_; }
    // Degrees, positive turns clockwise.
    void setRotation(float degrees) { rotation_ = degrees; dirty(); }
    float rotation() const { return rotation_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; dirty(); }
    void setScaleX(float s) { scaleX_ = s; dirty(); }
    void setScaleY(float s) { scaleY_ = s; dirty(); }
    // The scale when x and y agree (scaleX otherwise).
    float scale() const { return scaleX_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    // Normalised anchor inside the content: (0.5, 0.5) is the centre. Nodes default to (0, 0),
    // sprites, labels and buttons to (0.5, 0.5).
    void setAnchorPoint(Vec2 a) { anchor_ = a; dirty(); }
    Vec2 anchorPoint() const { return anchor_; }
    virtual void setContentSize(Size s) { contentSize_ = s; dirty(); }
    Size contentSize() const { return contentSize_; }
    void setVisible(bool v) {
        if (v != visible_ && listenerNodes_ > 0) listenerTreeChanged();
        visible_ = v;
    }
    bool isVisible() const { return visible_; }
    void setOpacity(std::uint8_t o) { opacity_ = o; }
    std::uint8_t opacity() const { return opacity_; }
    void setColor(Color3B c) { color_ = c; }
    Color3B color() const { return color_; }
    void setName(std::string name) {
        if (names_ || !name.empty()) names().name = std::move(name);
    }
    const std::string& name() const { return names_ ? names_->name : noName(); }

    // --- Tree ---
    void addChild(Node* child, int z = 0);
    // cleanup: stop actions, unschedule, drop listeners of the whole subtree before release.
    void removeChild(Node* child, bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    // The first direct child with this name, or null.
    Node* childByName(const std::string& name) const;
    const std::vector<Node*>& children() const { return children_; }
    Node* parent() const { return parent_; }
    int zOrder() const { return z_; }
    void setZOrder(int z);
    // The scene this node is part of, or null.
    Scene* scene() const;

    // --- Geometry ---
    // Content to parent coordinates: translate(position) * rotate * scale * translate(-anchor*size).
    Affine nodeToParent() const;
    Affine nodeToWorld() const;
    Affine worldToNode() const { return nodeToWorld().inverse(); }
    Vec2 convertToWorldSpace(Vec2 p) const { return nodeToWorld().apply(p); }
    Vec2 convertToNodeSpace(Vec2 worldPoint) const { return worldToNode().apply(worldPoint); }
    // The position in the scene's coordinates (the anchor point in world space).
    Vec2 worldPosition() const;
    // The axis-aligned box around the content as drawn (scaled, rotated, mirrored), in the
    // parent's coordinates.
    Rect boundingBox() const;

    // --- Lifecycle ---
    // Called by the engine for each node of a subtree joining / leaving the running scene; the
    // children are not part of the call (they get their own).
    virtual void onEnter();
    virtual void onExit();
    // Also stops actions and unschedules everything; called by removeChild(child, true).
    virtual void cleanup();
    bool isRunning() const { return running_; }
    // Tools observe nodes joining and leaving the stage (velquar-sim's enter/exit events): called
    // for each node of the subtree just before its onEnter and just after its onExit. Main thread
    // only; null removes it.
    using StageHook = void (*)(Node* node, bool entered);
    static void setStageHook(StageHook hook);

    // --- Per-frame step and scheduled functions ---
    // Asks for update(dt) every frame while running; priority orders the calls (lower first),
    // then the order of the requests.
    void scheduleUpdate(int priority = 0);
    void unscheduleUpdate();
    bool isUpdateScheduled() const { return updateScheduled_; }
    virtual void update(float dt) {}
    // Calls fn every `interval` seconds (0: every frame), `repeat` more times after the first
    // (kRepeatForever: endless), starting after `delay` seconds. `key` names it for unschedule.
    static constexpr unsigned kRepeatForever = 0xfffffffeu;
    void schedule(std::function<void(float)> fn, const std::string& key, float interval = 0,
                  unsigned repeat = kRepeatForever, float delay = 0);
    void scheduleOnce(std::function<void(float)> fn, const std::string& key, float delay);
    void unschedule(const std::string& key);
    void unscheduleAll();
    bool isScheduled(const std::string& key) const;

    // --- Actions ---
    // Starts `action` on this node; it gets its first time step in the next frame.
    Action* runAction(Action* action);
    void stopAllActions();
    // Stops one of this node's running actions (an action of another node is left alone).
    void stopAction(Action* action);
    std::size_t numberOfRunningActions() const;

    // --- Drawing (renderer only) ---
    // Draws this node's own content with the given world transform and the opacity inherited
    // from its ancestors (0..1). Children are visited by the renderer, not here.
    virtual void draw(Canvas& canvas, const Affine& world, float opacity) {}

protected:
    Node();
    ~Node() override;
    // "": what name() and the like answer for a node without one.
    static const std::string& noName();

private:
    template <class T, class... Args>
    friend T* makeAutoreleased(Args&&... args);
    friend class Director;
    friend class detail::ActionManager;
    friend class detail::Scheduler;
    friend class EventDispatcher;
    friend struct detail::TreeDrawer;
    friend void detail::assignEventOrder(Node* root, unsigned& counter);

    void dirty() { worldDirty_ = true; }
    // Adds n to listenerNodes_ here and up to the root.
    void addListenerNodes(int n);
    // This subtree holds a listener's node: where it is decides the order of listeners.
    void listenerTreeChanged() const;
    void insertChild(Node* child);
    // Runs onEnter on this node, then on each child's subtree; enterTree/exitTree are what the
    // tree and the director call.
    void enterTree();
    // Runs exitTree on each child, then onExit on this node.
    void exitTree();

    // The fields a frame reads and writes come first, so that a scene's sprite (192 bytes, on
    // three whole cache lines of the object pool) costs the frame three lines: the first has
    // what actions write and the frame step reads, and the walk's first reads; the second the
    // rest of what drawing reads and makes the own transform from; a sprite's picture follows
    // the node's bookkeeping on the third.
    Vec2 position_;
    float rotation_ = 0;
    float scaleX_ = 1, scaleY_ = 1;
    bool running_ = false;
    bool visible_ = true;
    std::uint8_t opacity_ = 255;
    Color3B color_;
    bool worldDirty_ = true;  // the kept world is to be made again from the parent's
    bool updateScheduled_ = false;
    int z_ = 0;
    unsigned actionCount_ = 0;  // entries in the action manager
    std::vector<Node*> children_;
    // The world transform as the last drawing found it. The own transform is made when asked
    // for: the walk asks only when something moved, and then it changed more often than not.
    Affine world_;
    Vec2 anchor_;
    Size contentSize_;
    // The sine and cosine of the angle the own transform was last made with: a node that moves
    // but does not turn makes them once.
    mutable float sinCosAngle_ = 0, sin_ = 0, cos_ = 1;
    // Bookkeeping of the engine's services, so that clean-up of a node that has nothing
    // registered costs nothing.
    unsigned timerCount_ = 0;  // live interval schedules
    Node* parent_ = nullptr;
    Action* firstAction_ = nullptr;  // the actions running on this node, first started first
    Action* lastAction_ = nullptr;
    // Scene-graph listeners tied to this node, and nodes of this subtree (itself included) that
    // have one: a change of the tree that moves none of them leaves the listener order alone.
    // 16 bits each keep a sprite on its three cache lines.
    std::uint16_t listenerCount_ = 0;
    std::uint16_t listenerNodes_ = 0;
    unsigned eventOrder_ = 0;     // drawing order, filled by the dispatcher when the tree changed
    // Names are for looking nodes up and for tools, never for a frame: kept apart, and only
    // for the nodes that have one.
    struct Names {
        std::string name, customClass;
    };
    std::unique_ptr<Names> names_;
    Names& names() {
        if (!names_) names_ = std::make_unique<Names>();
        return *names_;
    }
};

}  // namespace vq
