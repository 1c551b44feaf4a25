/*
 * Draws a rewarded-video countdown and a single toast over the game and reports how the countdown
 * ended. Requests only set state (videoShowing_, videoStart_, message_) and call refresh(), which
 * brings the node tree under root_ in line with it. Time moves only through frameBoundary(), which
 * stores the frame count that start and end frames are measured against, expires the toast and
 * finishes the countdown. A press or the back key can end the countdown earlier; both endings go
 * through endVideo().
 */
#include "host_ui.h"

#include <algorithm>
#include <cmath>

#include "vq/button.h"
#include "vq/director.h"
#include "vq/label.h"
#include "vq/log.h"
#include "vq/node.h"
#include "vq/render.h"

namespace desktop {

namespace {

const char* const kFont = "fonts/Comfortaa-Bold.ttf";
// The toast: inset from the design frame's edges (rounded screen corners), its width, and the
// step of the search for a free place.
constexpr float kMessageMargin = 16;
constexpr float kMessageWidth = 440;
constexpr float kPlaceStep = 4;

// A plain rectangle of colour over its content size.
class Panel : public vq::Node {
public:
    static Panel* create(vq::Size size, vq::Color4B color) { return vq::makeAutoreleased<Panel>(size, color); }
    using vq::Node::init;
    bool init(vq::Size size, vq::Color4B color) {
        if (!Node::init()) return false;
        setContentSize(size);
        fill_ = color;
        return true;
    }
    // Only two opposite corners are transformed, so the rectangle is right for moves, scales and
    // flips (hence the min and fabs) but not for a rotated panel. Opacity scales the fill's own
    // alpha: 230 at opacity 0.5 gives 115.
    void draw(vq::Canvas& canvas, const vq::Affine& world, float opacity) override {
        const vq::Vec2 a = world.apply({0, 0});
        const vq::Vec2 b = world.apply({contentSize().width, contentSize().height});
        vq::Color4B c = fill_;
        c.a = static_cast<std::uint8_t>(std::lround(c.a * std::clamp(opacity, 0.0f, 1.0f)));
        canvas.fillRect(vq::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)), c);
    }

private:
    vq::Color4B fill_{};
};

vq::Label* addLabel(vq::Node* parent, const std::string& text, float size, vq::Vec2 at, float wrap = 0) {
    vq::Label* label = vq::Label::create(text, kFont, size);
    if (!label) return nullptr;
    if (wrap > 0) label->setWrapWidth(wrap);
    label->setPosition(at);
    parent->addChild(label);
    return label;
}

// The world boxes of the visible buttons and captions under `node`.
void collectObstacles(vq::Node* node, const vq::Affine& parentWorld, std::vector<vq::Rect>& out) {
    // `node` itself is not tested, only what is below it. A hidden child drops its whole subtree,
    // while a button is still descended into, so its caption adds a box of its own.
    for (vq::Node* child : node->children()) {
        if (!child->isVisible()) continue;
        const vq::Affine world = parentWorld * child->nodeToParent();
        const auto* label = dynamic_cast<vq::Label*>(child);
        if (dynamic_cast<vq::Button*>(child) || (label && !label->text().empty()))
            out.push_back(world.applyToRect(vq::Rect(0, 0, child->contentSize().width, child->contentSize().height)));
        collectObstacles(child, world, out);
    }
}

// The comparisons are strict, so boxes that merely share an edge do not overlap.
bool overlapsAny(const vq::Rect& r, const std::vector<vq::Rect>& boxes) {
    for (const vq::Rect& b : boxes)
        if (r.minX() < b.maxX() && b.minX() < r.maxX() && r.minY() < b.maxY() && b.minY() < r.maxY()) return true;
    return false;
}

// The design area the game draws in, as the running game set it.
vq::Size designSize() { return vq::Director::instance().visibleSize(); }

}  // namespace

// framesFor() reads frameSeconds_, so that member has to stay declared before videoFrames_ in the
// class.
HostUi::HostUi(Services services, double frameSeconds)
    : services_(std::move(services)), frameSeconds_(frameSeconds), videoFrames_(framesFor(kVideoSeconds)) {
    root_ = vq::Node::create();
    messageLayer_ = vq::Node::create();
    root_->addChild(messageLayer_, 1);
}

// Rounds up to whole frames: 3 seconds at 1/60 second a frame is 180. The small subtraction keeps
// a quotient such as 180.0000001 from becoming 181. The result is at least 1, which
// videoSecondsLeft() relies on when it divides by videoFrames_.
std::uint64_t HostUi::framesFor(double seconds) const {
    const double frame = frameSeconds_ > 0 ? frameSeconds_ : vq::Director::instance().animationInterval();
    return static_cast<std::uint64_t>(std::max(1.0, std::ceil(seconds / frame - 1e-6)));
}

// Made on first use: the labels' font is found through the search path the game sets up.
void HostUi::buildVideo() {
    if (video_) return;
    const vq::Size design = designSize();
    // Opaque, and three design areas wide and high so that it covers the bars around the design
    // area as well: nothing of the game shows through, as with a real video.
    Panel* video = Panel::create({design.width * 3, design.height * 3}, {16, 16, 22, 255});
    // Shifted by one design area left and down, the panel spans -1 to 2 design widths, so its own
    // centre at 1.5 widths falls on the middle of the design area.
    video->setPosition(-design.width, -design.height);
    video_ = video;
    root_->addChild(video);
    const vq::Vec2 centre{design.width * 1.5f, design.height * 1.5f};
    addLabel(video, "Rewarded video", 34, centre + vq::Vec2{0, 140});
    videoCount_ = addLabel(video, "", 96, centre + vq::Vec2{0, 20});
    addLabel(video, "The reward comes when the countdown ends.\nClick to skip it (no reward).", 20,
             centre + vq::Vec2{0, -110}, 420);
}

HostUi::~HostUi() = default;

vq::Node* HostUi::root() const { return root_.get(); }

void HostUi::showRewardedVideo() {
    if (videoShowing_) {
        vq::log("host: a rewarded video is showing already; the request is ignored");
        return;
    }
    videoShowing_ = true;
    videoStart_ = frame_;
    // Worked out anew for each countdown, as the director's frame interval may differ from the one
    // read at construction.
    videoFrames_ = framesFor(kVideoSeconds);
    vq::log("host: rewarded video (a %.0f-second countdown)", kVideoSeconds);
    refresh();
}

void HostUi::showMessage(const std::string& text) {
    std::string line = text;  // one log line per message
    std::replace(line.begin(), line.end(), '\n', ' ');
    vq::log("host: message: %s", line.c_str());
    message_ = Message{text, frame_ + framesFor(kMessageSeconds), currentScreen()};
    refresh();
}

void HostUi::share(const std::string& text) {
    // A missing clipboard service counts as a failed copy; the text is shown either way.
    const bool copied = services_.copyToClipboard && services_.copyToClipboard(text);
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    vq::log("host: share: %s%s", copied ? "copied to the clipboard: " : "could not copy to the clipboard: ", line.c_str());
    showMessage((copied ? "Copied to the clipboard:\n" : "Could not copy to the clipboard:\n") + text);
}

void HostUi::frameBoundary(std::uint64_t frame) {
    frame_ = frame;
    bool changed = false;
    // With no screen service both sides are null, so such a message ends by time alone.
    if (message_ && (message_->until <= frame_ || message_->screen.get() != currentScreen())) {
        message_.reset();
        changed = true;
    }
    if (message_ && !changed) placeMessage();  // the screen under it may have changed
    if (videoShowing_) {
        if (frame_ - videoStart_ >= videoFrames_) {
            // endVideo() refreshes too, so a message dropped just above also leaves the tree
            // despite the early return.
            endVideo(true);
            return;
        }
        // The count's text is renewed only when the whole second changes, not at every frame.
        changed = changed || videoSecondsLeft() != shownSeconds_;
    }
    if (changed) refresh();
}

bool HostUi::pointerDown() {
    if (!videoShowing_) return false;
    endVideo(false);
    return true;
}

bool HostUi::backKey() { return pointerDown(); }

// With 180 frames for 3 seconds, frames 0 to 59 show 3, frame 60 has 120 left and shows 2, and
// frame 179 shows 1. The tiny subtraction stops a rounding error from lifting an exact 2 to 3.
int HostUi::videoSecondsLeft() const {
    if (!videoShowing_) return 0;
    const std::uint64_t used = frame_ - videoStart_;
    const std::uint64_t left = used >= videoFrames_ ? 0 : videoFrames_ - used;
    const double seconds = kVideoSeconds * static_cast<double>(left) / static_cast<double>(videoFrames_);
    return static_cast<int>(std::ceil(seconds - 1e-9));
}

std::vector<std::string> HostUi::messages() const {
    if (!message_) return {};
    return {message_->text};
}

vq::Node* HostUi::currentScreen() const { return services_.screen ? services_.screen() : nullptr; }

// The flag is cleared and the panel hidden before the callback runs, so a callback that asks for
// another video starts it instead of being ignored.
void HostUi::endVideo(bool watched) {
    videoShowing_ = false;
    vq::log("host: rewarded video %s", watched ? "watched" : "skipped");
    refresh();
    if (services_.videoEnded) services_.videoEnded(watched);
}

void HostUi::refresh() {
    if (videoShowing_) buildVideo();
    if (video_) video_->setVisible(videoShowing_);
    shownSeconds_ = videoSecondsLeft();
    if (videoShowing_ && videoCount_) videoCount_->setText(std::to_string(shownSeconds_));

    // The message goes where it hides nothing.
    messageLayer_->removeAllChildren();
    // Stays 0, with the layer empty, when there is no message or its label could not be made.
    messageHeight_ = 0;
    if (vq::Label* label = message_ ? vq::Label::create(message_->text, kFont, 20) : nullptr) {
        label->setWrapWidth(kMessageWidth - 40);
        messageHeight_ = label->contentSize().height + 20;
        Panel* panel = Panel::create({kMessageWidth, messageHeight_}, {20, 20, 20, 230});
        // The panel sits at height 0 in its layer; placeMessage() moves the layer, so the toast
        // can shift without being rebuilt.
        panel->setPosition((designSize().width - kMessageWidth) / 2, 0);
        label->setPosition(kMessageWidth / 2, messageHeight_ / 2);
        panel->addChild(label);
        messageLayer_->addChild(panel);
    }
    placeMessage();
}

void HostUi::placeMessage() {
    obstacles_.clear();
    vq::Node* screen = currentScreen();
    if (screen) collectObstacles(screen, screen->nodeToParent(), obstacles_);
    // The lowest free place, searched upwards; where none is free, the bottom.
    const vq::Size design = designSize();
    const float x = (design.width - kMessageWidth) / 2;
    float place = kMessageMargin;
    // Tries 16, 20, 24 and so on: above a caption reaching from 0 to 50, the first free place is
    // 52. A toast too tall for the design area never enters the loop and stays at the bottom
    // margin.
    for (float y = kMessageMargin; y + messageHeight_ <= design.height - kMessageMargin; y += kPlaceStep) {
        if (!overlapsAny(vq::Rect(x, y, kMessageWidth, messageHeight_), obstacles_)) {
            place = y;
            break;
        }
    }
    messageLayer_->setPosition(0, place);
}

// The horizontal part repeats the formula refresh() and placeMessage() use, so the three must
// change together.
vq::Rect HostUi::messageArea() const {
    if (!message_) return {};
    const vq::Vec2 at = messageLayer_->position();
    return vq::Rect((designSize().width - kMessageWidth) / 2, at.y, kMessageWidth, messageHeight_);
}

}  // namespace desktop
