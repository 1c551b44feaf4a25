// Layout loading: the reader registry, building nodes from descriptions, and wiring the buttons'
// call-backs to the screen that owns them.
#include "vq/layout.h"

#include <cmath>
#include <functional>
#include <tuple>

#include "layout/layout_parse.h"
#include "vq/button.h"
#include "vq/files.h"
#include "vq/label.h"
#include "vq/log.h"
#include "vq/particles.h"
#include "vq/sprite.h"
#include "vq/texture.h"

namespace vq {

namespace {

// Every picture of the tree, in the order the build asks for them.
void collectPictures(const NodeDesc& d, std::vector<std::string>& out) {
    if (!d.picture.empty()) out.push_back(d.picture);
    if (!d.pressedPicture.empty()) out.push_back(d.pressedPicture);
    for (const NodeDesc& child : d.children) collectPictures(child, out);
}

// The tree's pictures decode side by side, on the texture cache's threads.
void prefetchPictures(const NodeDesc& root) {
    std::vector<std::string> pictures;
    collectPictures(root, pictures);
    TextureCache::instance().prefetch(pictures);
}

// Every label's and button title's text of the tree, in the style it is drawn in, in the order the
// build makes them.
template <class Add>
void collectTexts(const NodeDesc& d, Add&& add) {
    if (d.kind == "label") add(d.text, d.font, d.fontSize, d.align, d.wrapWidth, d.outlineColor, d.outlineWidth);
    // A button's title: a label of the button's text, centred, unwrapped, without an outline.
    if (d.kind == "button" && !d.text.empty())
        add(d.text, d.font, d.fontSize, TextAlign::Center, 0.0f, Color3B::black(), 0);
    for (const NodeDesc& child : d.children) collectTexts(child, add);
}

// A layout read ahead of its load: a missing or broken file is left for the load to report.
bool readQuietly(const std::string& file, NodeDesc& root) {
    std::string text, path, problem;
    return FileUtils::instance().readText(file, text, &problem, LayoutLoader::kMaxFileBytes) &&
           detail::parseLayout(text, root, path, problem);
}

std::uint8_t modulate(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

// The node of a description's kind with the kind's own content (picture, text, particle file).
Node* makeByKind(const NodeDesc& d) {
    if (d.kind == "sprite" || d.kind == "image")
        return d.picture.empty() ? Sprite::create() : Sprite::create(d.picture);
    if (d.kind == "label") return Label::create(d.text, d.font, d.fontSize);
    if (d.kind == "button") return Button::create(d.picture, d.pressedPicture);
    if (d.kind == "particles") return ParticleSystem::create(d.particleFile);
    return Node::create();
}

// The kind's own fields, on whatever node was made (a reader may have made a subclass). Runs
// after applyProperties, so a picture or text may have changed the content size since; a size
// the file gives wins.
void applyKindProperties(Node* node, const NodeDesc& d, bool madeByReader) {
    if (auto* button = dynamic_cast<Button*>(node)) {
        if (madeByReader && !d.picture.empty()) button->setPicture(d.picture);
        button->setFlippedX(d.flipX);
        button->setFlippedY(d.flipY);
        if (!d.text.empty()) button->setTitle(d.text, d.font, d.fontSize, d.textColor);
    } else if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        if (madeByReader && !d.picture.empty()) sprite->setPicture(d.picture);
        sprite->setFlippedX(d.flipX);
        sprite->setFlippedY(d.flipY);
    } else if (auto* label = dynamic_cast<Label*>(node)) {
        if (madeByReader) {
            label->setText(d.text);
            label->setFont(d.font);
            label->setFontSize(d.fontSize);
        }
        label->setAlignment(d.align);
        label->setWrapWidth(d.wrapWidth);
        label->setOutline(d.outlineColor, d.outlineWidth);
        // Labels draw their glyphs white, tinted by the node colour.
        const Color3B c = d.color;
        label->setColor({modulate(c.r, d.textColor.r), modulate(c.g, d.textColor.g),
                         modulate(c.b, d.textColor.b)});
    }
    if (d.hasSize) node->setContentSize(d.size);
}

// Gives a button the handler its description names, asked of the screen that owns it.
void bindCallback(Node* node, const NodeDesc& d, CallbackHandler* owner) {
    auto* button = dynamic_cast<Button*>(node);
    if (!button || d.callbackName.empty() || !owner) return;
    if (d.callbackType == "Click") {
        CallbackHandler::ClickHandler h = owner->clickCallbackFor(d.callbackName);
        if (h) button->setClickCallback(std::move(h));
    } else if (d.callbackType == "Touch") {
        CallbackHandler::TouchHandler h = owner->touchCallbackFor(d.callbackName);
        if (h) button->setTouchCallback(std::move(h));
    } else if (d.callbackType == "Event") {
        CallbackHandler::EventHandler h = owner->eventCallbackFor(d.callbackName);
        if (h) button->setClickCallback([h = std::move(h)](Ref* sender) { h(sender, 0); });
    }
}

using Readers = std::map<std::string, LayoutLoader::ReaderFactory>;

// `path` is recomputed here rather than taken from the description, which may be hand-made.
Node* buildNode(const Readers& readers, const NodeDesc& d, const std::string& file,
                const std::string& path, CallbackHandler* owner) {
    Node* node = nullptr;
    bool madeByReader = false;
    if (!d.customClass.empty()) {
        const std::string readerName = d.customClass + "Reader";
        const auto it = readers.find(readerName);
        if (it == readers.end()) {
            log("layout: %s: %s: no reader registered as '%s'; made a plain %s", file.c_str(),
                path.c_str(), readerName.c_str(), d.kind.c_str());
        } else {
            // A factory without a reader counts as a reader that made nothing.
            NodeReader* reader = it->second();
            node = reader ? reader->createNode(d) : nullptr;
            madeByReader = node != nullptr;
            if (!node)
                log("layout: %s: %s: '%s' made no node; made a plain %s", file.c_str(),
                    path.c_str(), readerName.c_str(), d.kind.c_str());
        }
    }
    if (!node) {
        node = makeByKind(d);
        if (!node) {
            log("layout: %s: %s: could not make a %s; made a plain node", file.c_str(),
                path.c_str(), d.kind.c_str());
            node = Node::create();
        }
        LayoutLoader::applyProperties(node, d);
    }
    applyKindProperties(node, d, madeByReader);
    bindCallback(node, d, owner);

    // Handler lookups of the subtree go to this node once it exists, if it is a screen.
    if (!d.customClass.empty()) {
        node->setCustomClassName(d.customClass);
        if (auto* handler = dynamic_cast<CallbackHandler*>(node)) owner = handler;
    }
    for (std::size_t i = 0; i < d.children.size(); ++i) {
        const NodeDesc& child = d.children[i];
        const std::string segment = child.name.empty() ? "#" + std::to_string(i) : child.name;
        const std::string childPath = path == "/" ? "/" + segment : path + "/" + segment;
        node->addChild(buildNode(readers, child, file, childPath, owner), child.z);
    }
    return node;
}

}  // namespace

LayoutLoader& LayoutLoader::instance() {
    static LayoutLoader* loader = new LayoutLoader;  // lives until the process ends
    return *loader;
}

void LayoutLoader::registerReader(const std::string& readerName, ReaderFactory factory) {
    if (!factory || readerName.empty()) return;
    readers_.emplace(readerName, factory);  // an already known name keeps its first factory
}

bool LayoutLoader::hasReader(const std::string& readerName) const {
    return readers_.count(readerName) != 0;
}

bool LayoutLoader::parse(const std::string& file, const std::string& text, NodeDesc& root) {
    std::string path, problem;
    if (detail::parseLayout(text, root, path, problem)) return true;
    log("layout: %s: %s: %s", file.c_str(), path.c_str(), problem.c_str());
    return false;
}

Node* LayoutLoader::load(const std::string& file) {
    ++loads_;
    std::string text, problem;
    if (!FileUtils::instance().readText(file, text, &problem, kMaxFileBytes)) {
        log("layout: %s: %s", file.c_str(), problem.c_str());
        return nullptr;
    }
    NodeDesc root;
    if (!parse(file, text, root)) return nullptr;
    return build(root, file);
}

void LayoutLoader::prefetch(const std::string& file) {
    NodeDesc root;
    if (readQuietly(file, root)) prefetchPictures(root);
}

bool LayoutLoader::Text::operator<(const Text& o) const {
    const auto key = [](const Text& t) {
        return std::make_tuple(std::cref(t.text), std::cref(t.font), t.size, static_cast<int>(t.align), t.wrapWidth,
                               t.outlineColor.r, t.outlineColor.g, t.outlineColor.b, t.outline);
    };
    return key(*this) < key(o);
}

void LayoutLoader::prefetchTexts(const std::string& file) {
    NodeDesc root;
    if (!readQuietly(file, root)) return;
    collectTexts(root, [this](const std::string& words, const std::string& font, float size, TextAlign align,
                              float wrap, Color3B outlineColor, int outline) {
        // The outline's colour does not change the glyphs made.
        Text t{words, font, size, align, wrap, outline > 0 ? outlineColor : Color3B::black(), outline};
        if (textsSeen_.insert(t).second) texts_.push_back(std::move(t));
    });
}

bool LayoutLoader::prepareNextText() {
    if (nextText_ == texts_.size()) return false;
    const Text& t = texts_[nextText_++];
    Label::prepare(t.text, t.font, t.size, t.align, t.wrapWidth, t.outlineColor, t.outline);
    if (nextText_ == texts_.size()) {
        texts_.clear();
        nextText_ = 0;
    }
    return true;
}

void LayoutLoader::prepareTextsEachFrame(Node& owner) {
    static const std::string kKey = "prepareTexts";
    owner.schedule([this, &owner](float) {
        if (!prepareNextText()) owner.unschedule(kKey);
    }, kKey, 0);
}

void LayoutLoader::applyProperties(Node* node, const NodeDesc& desc) {
    if (!node) return;
    node->setName(desc.name);
    node->setPosition(desc.position);
    if (desc.hasAnchor) node->setAnchorPoint(desc.anchor);
    if (desc.hasSize) node->setContentSize(desc.size);
    node->setScaleX(desc.scale.x);
    node->setScaleY(desc.scale.y);
    node->setRotation(desc.rotation);
    node->setVisible(desc.visible);
    node->setOpacity(desc.opacity);
    node->setColor(desc.color);
}

Node* LayoutLoader::build(const NodeDesc& root, const std::string& file) {
    // A reader may load another layout while this one is built.
    const std::string outer = std::move(building_);
    building_ = file;
    // The pictures decode while the tree is built.
    prefetchPictures(root);
    Node* node = buildNode(readers_, root, file, "/", nullptr);
    building_ = outer;
    return node;
}

}  // namespace vq
