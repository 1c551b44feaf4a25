// The layout loader: builds node trees from layout files ("<ClassName>.csb", JSON; the format is
// described in docs/layout-format.md).
//
// A node whose description names a custom class is made by the reader registered for
// "<class>Reader"; every other node by its kind. While building, for each widget that names a
// call-back, the nearest enclosing custom-class node that is a CallbackHandler is asked for a
// handler by that name; no handler means the widget gets none.
// A broken file gives one log line naming the file, the node path and the problem, e.g.
// "layout: GameOver.csb: /mainNode/btnQuit: unknown kind 'buton'", and load() returns null.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "vq/button.h"
#include "vq/label.h"
#include "vq/math.h"
#include "vq/node.h"

namespace vq {

// What a layout file says about one node, before any node is made.
struct NodeDesc {
    std::string kind = "node";  // node, sprite, image, label, button, particles
    std::string name;
    std::string customClass;    // "" unless a reader makes it
    std::string path;           // "/mainNode/btnQuit", for messages
    Vec2 position;
    Vec2 anchor;                // kind's default unless given
    bool hasAnchor = false;
    Size size;                  // content size, if given
    bool hasSize = false;
    Vec2 scale{1, 1};
    float rotation = 0;
    bool visible = true;
    std::uint8_t opacity = 255;
    Color3B color;
    int z = 0;
    // sprite, image, button
    std::string picture, pressedPicture;
    bool flipX = false, flipY = false;
    // label (and a button's title)
    std::string text, font;
    float fontSize = 24;
    Color3B textColor;
    TextAlign align = TextAlign::Center;
    float wrapWidth = 0;
    Color3B outlineColor = Color3B::black();
    int outlineWidth = 0;  // label only; 0: none
    // particles
    std::string particleFile;
    // buttons: call-back type ("Click", "Touch", "Event") and name. An Event handler is called
    // on click with event type 0.
    std::string callbackType, callbackName;
    std::vector<NodeDesc> children;
};

// The interface through which the loader asks a screen for its handlers.
class CallbackHandler {
public:
    virtual ~CallbackHandler() = default;
    using TouchHandler = std::function<void(Ref* sender, Button::TouchType type)>;
    using ClickHandler = std::function<void(Ref* sender)>;
    using EventHandler = std::function<void(Ref* sender, int eventType)>;
    virtual TouchHandler touchCallbackFor(const std::string& name) = 0;
    virtual ClickHandler clickCallbackFor(const std::string& name) = 0;
    virtual EventHandler eventCallbackFor(const std::string& name) = 0;
};

// Makes the node of a custom class. One instance per class, kept by whoever registers it.
class NodeReader {
public:
    virtual ~NodeReader() = default;
    // Returns a factory result (autoreleased), with applyProperties(node, desc) done; the loader
    // then applies the kind's own fields, sets the custom class name and builds the children.
    // Null makes the loader log one line and build a plain node of the kind instead.
    virtual Node* createNode(const NodeDesc& desc) = 0;
};

class LayoutLoader {
public:
    static LayoutLoader& instance();

    using ReaderFactory = NodeReader* (*)();
    // Registering a name that is already known changes nothing.
    void registerReader(const std::string& readerName, ReaderFactory factory);
    bool hasReader(const std::string& readerName) const;

    // Builds the tree of `file` (looked up through the search paths). Returns an autoreleased
    // root, or null after logging the problem.
    Node* load(const std::string& file);
    // Starts decoding the pictures of layout `file` on the texture cache's threads
    // (TextureCache::prefetch), so that its load() a while later, on a window opened meanwhile
    // say, finds them done. Logs nothing: a file that is missing or broken is left to load(),
    // which logs and builds exactly what it would have without this.
    void prefetch(const std::string& file);
    // Queues the texts of layout `file`'s labels and buttons, each with the font, size and style
    // it is drawn in, for prepareNextText(): a text's first drawing at a new font size opens the
    // font at that size and hints every glyph, which costs a popup's opening frame milliseconds
    // where its layout's nodes cost well under one. A text already queued or prepared is not
    // queued again. Logs nothing, as prefetch().
    void prefetchTexts(const std::string& file);
    // Prepares the oldest queued text (Label::prepare), one a call, so that a caller can spread
    // them over frames. False if none was queued.
    bool prepareNextText();
    std::size_t textsQueued() const { return texts_.size() - nextText_; }
    // Has `owner` prepare one queued text a frame while it runs, until none is left.
    void prepareTextsEachFrame(Node& owner);
    // How many files load() has read (a frame-time log names the frames that read one).
    std::uint64_t loads() const { return loads_; }
    // Parses only; false after logging the problem.
    [[nodiscard]] bool parse(const std::string& file, const std::string& text, NodeDesc& root);
    // Builds from an already parsed description.
    Node* build(const NodeDesc& root, const std::string& file);
    // The file whose tree build() is making ("" outside it), for readers' and screens' messages.
    const std::string& fileBeingBuilt() const { return building_; }

    // What a layout file may hold; a file beyond a limit gets the one error line.
    static constexpr std::size_t kMaxFileBytes = 1u << 20;
    static constexpr std::size_t kMaxNodes = 10000;
    // Texts: at most Label::kMaxTextBytes.
    static constexpr float kMaxScale = 16;              // |scale| on either axis
    static constexpr float kMaxExtent = 8192;           // size, wrapWidth (design units)
    static constexpr float kMaxFontSize = 512;
    static constexpr float kMaxOutlineWidth = 8;        // pixels around each glyph; wider smears

    // The standard application of a description's properties (name, position, size, anchor,
    // scale, rotation, visibility, opacity, colour) to a node; readers call it.
    static void applyProperties(Node* node, const NodeDesc& desc);

private:
    LayoutLoader() = default;
    std::map<std::string, ReaderFactory> readers_;
    std::string building_;
    std::uint64_t loads_ = 0;
    // Texts queued by prefetchTexts, prepared from nextText_ on; `textsSeen_` holds every one
    // ever queued.
    struct Text {
        std::string text, font;
        float size;
        TextAlign align;
        float wrapWidth;
        Color3B outlineColor;
        int outline;
        bool operator<(const Text& o) const;
    };
    std::vector<Text> texts_;
    std::size_t nextText_ = 0;
    std::set<Text> textsSeen_;
};

}  // namespace vq
