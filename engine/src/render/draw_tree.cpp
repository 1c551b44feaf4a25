// Drawing order: a node's children with z < 0 first, then the node itself, then the children with
// z >= 0, each group in the node's child order (sorted by z, equal z in insertion order). An
// invisible node hides its whole subtree. Opacity cascades: a node draws with its own opacity
// times its ancestors', so fading a panel fades everything on it. Colour does not cascade.
//
// World transforms are kept on the nodes from one drawing to the next: a node makes its own again
// only when its transform or its parent's world changed, so a still tree costs no arithmetic.
#include "vq/node.h"
#include "vq/render.h"

namespace vq::detail {

struct TreeDrawer {
    static bool same(const Affine& x, const Affine& y) {
        return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
    }

    // `parentMoved`: the parent's world is not the one this node's was made from.
    static void draw(Canvas& canvas, Node* node, const Affine& parentWorld, float parentOpacity,
                     bool parentMoved) {
        if (!node->visible_) {
            // Not visited below: whatever is kept there must be made again when it shows.
            if (parentMoved) node->worldDirty_ = true;
            return;
        }
        bool moved = false;
        if (parentMoved || node->worldDirty_) {
            const Affine world = parentWorld * node->nodeToParent();
            moved = !same(world, node->world_);
            node->world_ = world;
            node->worldDirty_ = false;
        }
        const Affine& world = node->world_;
        const float opacity = parentOpacity * (static_cast<float>(node->opacity_) / 255.0f);
        // A node drawn inside this traversal cannot change the tree (draw is const in spirit), so
        // iterating the live child list is safe and allocates nothing.
        const std::vector<Node*>& children = node->children_;
        std::size_t i = 0;
        for (; i < children.size() && children[i]->z_ < 0; ++i) draw(canvas, children[i], world, opacity, moved);
        node->draw(canvas, world, opacity);
        for (; i < children.size(); ++i) draw(canvas, children[i], world, opacity, moved);
    }
};

}  // namespace vq::detail

namespace vq {

void drawTree(Canvas& canvas, Node* root, const Affine& parentWorld, float parentOpacity) {
    // The root's parent world is the caller's, unknown to the cache: always compared.
    if (root) detail::TreeDrawer::draw(canvas, root, parentWorld, parentOpacity, true);
}

}  // namespace vq
