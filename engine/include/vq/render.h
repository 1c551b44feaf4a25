// Drawing. Nodes describe what they draw through a Canvas, in design units; a backend turns that
// into pixels. The SDL backend draws to a window or offscreen, and can save a frame as a PNG.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vq/math.h"
#include "vq/node.h"

namespace vq {

class Texture;

// An opacity (0..1) as a colour's alpha, rounded to the nearest with halves up, as std::lround
// does, without a library call for every picture drawn.
inline std::uint8_t alphaOf(float opacity) {
    const float x = opacity * 255.0f;
    const int whole = static_cast<int>(x);  // x is within 0..255: truncation is the floor
    return static_cast<std::uint8_t>(whole + (x - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

struct Vertex {
    Vec2 position;  // design units
    Vec2 uv;        // 0..1 in the texture, (0, 0) at its top-left corner
    Color4B color;  // multiplied with the texture
};

class Canvas {
public:
    virtual ~Canvas() = default;
    // A textured quad: `texture`'s sub-rectangle `uv` (0..1) spread on the content rectangle
    // (0, 0, size) transformed by `world`. The colour multiplies the texels; alpha is opacity.
    // uv's origin is its top-left corner in the texture (v grows down the picture), which lands on
    // the content's top-left (0, size.height); a negative width or height mirrors that axis.
    virtual void drawTexture(Texture& texture, const Rect& uv, Size size, const Affine& world,
                             Color4B color) = 0;
    // `count` vertices, three per triangle (a list, not a strip); texture may be null for plain
    // colour. One call is one batch.
    virtual void drawTriangles(Texture* texture, const Vertex* vertices, int count) = 0;
    // A plain rectangle in design units (the fade, panels of tools).
    virtual void fillRect(const Rect& rect, Color4B color) = 0;
};

// What one frame shows, handed to the renderer by the director.
struct FrameContent {
    Node* scene = nullptr;  // the running scene; null draws black
    Color4B fade{0, 0, 0, 0};  // the fade overlay over the whole frame; alpha 0 when no fade runs
    Size design;               // the design size
    Size frame;                // the view's frame in pixels (the design size without a view)
};

// Draws the scene graph: visible nodes in z order, each with its inherited opacity.
class Renderer {
public:
    virtual ~Renderer() = default;
    // Black, the scene, the fade overlay, on the renderer's target.
    virtual void drawFrame(const FrameContent& content) = 0;
    // Draws `content` offscreen at the design size and writes a PNG. No display needed.
    virtual bool saveScreenshot(const FrameContent& content, const std::string& path) = 0;
};

// Visits `root` and its visible subtree in drawing order, calling Node::draw on each: a node's
// children with z < 0, then the node, then the rest; invisible nodes hide their subtree; opacity
// cascades (each node draws with its own times its ancestors'); colour does not.
void drawTree(Canvas& canvas, Node* root, const Affine& parentWorld = Affine::identity(),
              float parentOpacity = 1.0f);

// Which nodes a walk in drawing order reaches: those drawn (an invisible node hides its
// subtree), or every node on the tree, hidden ones included, in the same order.
enum class Hidden { Skip, Visit };

// The walk drawTree makes, for anything that must see the tree as it is drawn (tools, tests):
// calls fn(Node* node, const Affine& world, float opacity) for `root` and the nodes below it in
// drawing order, with each node's world transform and inherited opacity. The world transforms
// are the ones the renderer keeps on the nodes, brought up to date on the way. fn must not change
// the tree.
template <class Fn>
void visitInDrawingOrder(Node* root, Fn&& fn, Hidden hidden = Hidden::Skip,
                         const Affine& parentWorld = Affine::identity(), float parentOpacity = 1.0f);

namespace detail {

// The walk itself: a friend of Node, for the transforms it keeps between drawings.
struct TreeDrawer {
    static bool same(const Affine& x, const Affine& y) {
        return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
    }

    // `parentMoved`: the parent's world is not the one this node's was made from.
    template <Hidden hidden, class Fn>
    static void walk(Node* node, Fn& fn, const Affine& parentWorld, float parentOpacity, bool parentMoved) {
        if (!reached<hidden>(node, parentMoved)) return;
        // The visitor cannot change the tree, so iterating the live child list is safe and
        // allocates nothing.
        const std::vector<Node*>& children = node->children_;
        const bool moved = keepWorld(node, parentWorld, parentMoved);
        const Affine& world = node->world_;
        const float opacity = opacityOf(node, parentOpacity);
        const std::size_t count = children.size();
        Node* const* child = children.data();
        std::size_t i = 0;
        for (; i < count && child[i]->z_ < 0; ++i) visit<hidden>(child[i], fn, world, opacity, moved);
        fn(node, world, opacity);
        for (; i < count; ++i) visit<hidden>(child[i], fn, world, opacity, moved);
    }

    // Most nodes have no children (a scene's sprites): those are drawn here, in the loop over
    // their parent's children, without a walk of their own.
    template <Hidden hidden, class Fn>
    [[gnu::always_inline]] static inline void visit(Node* node, Fn& fn, const Affine& parentWorld,
                                                    float parentOpacity, bool parentMoved) {
        if (!node->children_.empty()) return walk<hidden>(node, fn, parentWorld, parentOpacity, parentMoved);
        if (!reached<hidden>(node, parentMoved)) return;
        keepWorld<false>(node, parentWorld, parentMoved);
        fn(node, node->world_, opacityOf(node, parentOpacity));
    }

    // Whether the walk goes into `node`: not into a hidden one, whose kept worlds below must then
    // be made again when it shows.
    template <Hidden hidden>
    [[gnu::always_inline]] static inline bool reached(Node* node, bool parentMoved) {
        if (hidden == Hidden::Visit || node->visible_) return true;
        if (parentMoved) node->worldDirty_ = true;
        return false;
    }

    // Brings the node's kept world up to date; whether it changed (`compare`: only children ask,
    // so a leaf does not compare).
    template <bool compare = true>
    [[gnu::always_inline]] static inline bool keepWorld(Node* node, const Affine& parentWorld, bool parentMoved) {
        if (!parentMoved && !node->worldDirty_) return false;
        const Affine world = parentWorld * node->nodeToParent();
        const bool moved = compare && !same(world, node->world_);
        node->world_ = world;
        node->worldDirty_ = false;
        return moved;
    }

    static float opacityOf(const Node* node, float parentOpacity) {
        return parentOpacity * (static_cast<float>(node->opacity_) / 255.0f);
    }
};

}  // namespace detail

template <class Fn>
void visitInDrawingOrder(Node* root, Fn&& fn, Hidden hidden, const Affine& parentWorld, float parentOpacity) {
    // The root's parent world is the caller's, unknown to the kept transforms: always compared.
    if (!root) return;
    if (hidden == Hidden::Skip) detail::TreeDrawer::walk<Hidden::Skip>(root, fn, parentWorld, parentOpacity, true);
    else detail::TreeDrawer::walk<Hidden::Visit>(root, fn, parentWorld, parentOpacity, true);
}

// A renderer that draws with the engine's own software rasteriser into pixels of the design size
// it is handed, the same bytes on every CPU: works with no display at all. Used by velquar-sim's
// screenshot command and by tests.
std::unique_ptr<Renderer> createOffscreenRenderer();

}  // namespace vq
