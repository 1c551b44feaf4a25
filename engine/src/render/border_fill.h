// The border around the design area (show-all's bars on a screen of another shape) is filled with
// the running screen's own backdrop instead of a flat colour: every visible picture that covers
// the whole design area (the board, the menu's sky, a popup's dim) is drawn again mirrored across
// each edge of the design area, so its edge runs on seamlessly into the bars. The fade overlay
// covers the bars too. Nothing inside the design area changes, and neither do design coordinates
// or the touch mapping: only pixels outside the area are touched.
#pragma once

#include "vq/math.h"

namespace vq {
class Canvas;
class Node;
}  // namespace vq

namespace vq::detail {

// At most this many covering pictures are drawn into the bars (a screen, its popup's dim, ...).
constexpr int kMaxBorderLayers = 4;

// Draws the bars of `root` (the running scene) through `canvas`, whose mapping is the view's; the
// caller clips to the design area afterwards. `overlay` is the fade overlay's colour and alpha.
// Returns how many pictures it drew into the bars.
int drawBorderFill(Canvas& canvas, Node* root, Size design, Color4B overlay);

}  // namespace vq::detail
