// The border around the design area (show-all's bars on a screen of another shape) is filled with
// the running screen's own backdrop instead of a flat colour: every visible picture that covers
// the whole design area (the board, the menu's sky, a popup's dim) is drawn again mirrored across
// each edge of its own box, so its edge runs on seamlessly into the bars; a backdrop drawn larger
// than the design area shows its own continuation in the bars first. The scene itself is drawn
// over the backdrop's copies without a clip, so that what moves past the design area's edge (a
// fruit flying in, the knife's trail) is seen in the bars too; the copies of the pictures above
// the backdrop (a popup's dim) and the fade overlay then cover the bars as they cover the design
// area. Neither design coordinates nor the touch mapping change.
#pragma once

#include "vq/math.h"

namespace vq {
class Canvas;
class Node;
}  // namespace vq

namespace vq::detail {

// At most this many covering pictures are drawn into the bars (a screen, its popup's dim, ...).
constexpr int kMaxBorderLayers = 4;

// A frame with bars draws the backdrop's copies, the scene, then what covers the scene.
enum class BorderPass {
    UnderScene,  // the copies of the lowest covering picture: the screen's backdrop
    OverScene,   // the copies of the covering pictures above it, then the fade overlay
};

// Draws one pass of the bars of `root` (the running scene) through `canvas`, whose mapping is the
// view's. `overlay` is the fade overlay's colour and alpha (OverScene only). Returns how many
// pictures it drew into the bars.
int drawBorderFill(Canvas& canvas, Node* root, Size design, Color4B overlay, BorderPass pass);

}  // namespace vq::detail
