#include "render/border_fill.h"

#include <algorithm>
#include <cmath>

#include "vq/node.h"
#include "vq/scene.h"
#include "vq/render.h"
#include "vq/sprite.h"

namespace vq::detail {

namespace {

// Pictures a little short of the edges (rounding) still count as covering.
constexpr float kCoverSlack = 0.5f;
// Layers live in a screen's layout or in a popup's, which a screen holds in a node of its own
// (scene, screen, popup holder, popup, picture), a popup's popup one level further: the walk
// stays that shallow.
constexpr int kMaxDepth = 6;

struct Layer {
    Sprite* sprite;
    Affine world;
    float opacity;
};

bool coversDesign(const Sprite& s, const Affine& world, Size design) {
    if (!s.texture()) return false;
    const Rect box = world.applyToRect(Rect(0, 0, s.contentSize().width, s.contentSize().height));
    return box.minX() <= kCoverSlack && box.minY() <= kCoverSlack &&
           box.maxX() >= design.width - kCoverSlack && box.maxY() >= design.height - kCoverSlack;
}

// Visible covering sprites in child order (the order layouts draw them in), up to the limit.
void collect(Node* node, const Affine& parentWorld, float parentOpacity, Size design, int depth,
             Layer (&out)[kMaxBorderLayers], int& count) {
    for (Node* child : node->children()) {
        if (count == kMaxBorderLayers) return;
        if (!child->isVisible()) continue;
        const Affine world = parentWorld * child->nodeToParent();
        const float opacity = parentOpacity * static_cast<float>(child->opacity()) / 255.0f;
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && coversDesign(*sprite, world, design)) out[count++] = {sprite, world, opacity};
        if (depth + 1 < kMaxDepth) collect(child, world, opacity, design, depth + 1, out, count);
    }
}

}  // namespace

int drawBorderFill(Canvas& canvas, Node* root, Size design, Color4B overlay, BorderPass pass) {
    int count = 0, drawn = 0;
    if (root) {
        Layer layers[kMaxBorderLayers];
        const Affine rootWorld = root->nodeToParent();
        collect(root, rootWorld, static_cast<float>(root->opacity()) / 255.0f, design, 0, layers, count);
        const int first = pass == BorderPass::UnderScene ? 0 : 1;
        const int end = pass == BorderPass::UnderScene ? std::min(count, 1) : count;
        for (int i = first; i < end; ++i, ++drawn) {
            const Layer& l = layers[i];
            // Mirrors across the bottom, top, left and right edges of the picture's own box.
            const Rect box = l.world.applyToRect(Rect(0, 0, l.sprite->contentSize().width, l.sprite->contentSize().height));
            const Affine mirrors[4] = {Affine{1, 0, 0, -1, 0, 2 * box.minY()}, Affine{1, 0, 0, -1, 0, 2 * box.maxY()},
                                       Affine{-1, 0, 0, 1, 2 * box.minX(), 0}, Affine{-1, 0, 0, 1, 2 * box.maxX(), 0}};
            for (const Affine& m : mirrors) l.sprite->draw(canvas, m * l.world, l.opacity);
        }
    }
    if (pass == BorderPass::OverScene && overlay.a > 0)
        canvas.fillRect(Rect(-design.width, -design.height, 3 * design.width, 3 * design.height), overlay);
    return drawn;
}

}  // namespace vq::detail
