// Drawing order: a node's children with z < 0 first, then the node itself, then the children with
// z >= 0, each group in the node's child order (sorted by z, equal z in insertion order). An
// invisible node hides its whole subtree. Opacity cascades: a node draws with its own opacity
// times its ancestors', so fading a panel fades everything on it. Colour does not cascade.
//
// World transforms are kept on the nodes from one drawing to the next: a node makes its own again
// only when its transform or its parent's world changed, so a still tree costs no arithmetic.
// The walk is visitInDrawingOrder (vq/render.h), which tools use to see the tree as it is drawn.
#include "vq/node.h"
#include "vq/render.h"

namespace vq {

void drawTree(Canvas& canvas, Node* root, const Affine& parentWorld, float parentOpacity) {
    visitInDrawingOrder(
        root, [&canvas](Node* node, const Affine& world, float opacity) { node->draw(canvas, world, opacity); },
        Hidden::Skip, parentWorld, parentOpacity);
}

}  // namespace vq
