// Drawing order: a node's children with z < 0 first, then the node itself, then the children with
// z >= 0, each group in the node's child order (sorted by z, equal z in insertion order). An
// invisible node hides its whole subtree. Opacity cascades: a node draws with its own opacity
// times its ancestors', so fading a panel fades everything on it. Colour does not cascade.
#include "vq/node.h"
#include "vq/render.h"

namespace vq {

void drawTree(Canvas& canvas, Node* root, const Affine& parentWorld, float parentOpacity) {
    if (!root || !root->isVisible()) return;
    const Affine world = parentWorld * root->nodeToParent();
    const float opacity = parentOpacity * (static_cast<float>(root->opacity()) / 255.0f);
    // A node drawn inside this traversal cannot change the tree (draw is const in spirit), so
    // iterating the live child list is safe and allocates nothing.
    const std::vector<Node*>& children = root->children();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->zOrder() < 0; ++i)
        drawTree(canvas, children[i], world, opacity);
    root->draw(canvas, world, opacity);
    for (; i < children.size(); ++i) drawTree(canvas, children[i], world, opacity);
}

}  // namespace vq
