// Drawing. Nodes describe what they draw through a Canvas, in design units; a backend turns that
// into pixels. The SDL backend draws to a window or offscreen, and can save a frame as a PNG.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vq/math.h"

namespace vq {

class Node;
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
    virtual void drawTexture(const Texture& texture, const Rect& uv, Size size, const Affine& world,
                             Color4B color) = 0;
    // `count` vertices, three per triangle (a list, not a strip); texture may be null for plain
    // colour. One call is one batch.
    virtual void drawTriangles(const Texture* texture, const Vertex* vertices, int count) = 0;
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

// A renderer that draws with SDL's software renderer into a surface of the design size it is
// handed: works with no display at all. Used by velquar-sim's screenshot command and by tests.
std::unique_ptr<Renderer> createOffscreenRenderer();

}  // namespace vq
