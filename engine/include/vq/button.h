// A button: a picture that clicks. While it is visible with all its ancestors and enabled, it
// captures a touch that begins inside it (that touch then reaches no touch listener) and clicks
// when the touch ends inside it. Pressed, it shows its pressed picture or a slight zoom.
#pragma once

#include <functional>
#include <string>

#include "vq/event.h"
#include "vq/label.h"
#include "vq/sprite.h"

namespace vq {

class Button : public Sprite {
public:
    static Button* create(const std::string& picture, const std::string& pressedPicture = "");
    using Sprite::init;
    bool init(const std::string& picture, const std::string& pressedPicture);
    const char* className() const override { return "Button"; }

    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    bool isPressed() const { return pressed_; }
    // Visible itself and every ancestor.
    bool isVisibleOnStage() const;

    enum class TouchType { Began, Moved, Ended, Canceled };
    using ClickCallback = std::function<void(Ref* sender)>;
    using TouchCallback = std::function<void(Ref* sender, TouchType)>;
    void setClickCallback(ClickCallback cb) { onClick_ = std::move(cb); }
    void setTouchCallback(TouchCallback cb) { onTouch_ = std::move(cb); }
    // The title shown on the button (optional), centred.
    void setTitle(const std::string& text, const std::string& font, float size, Color3B color);

    // The title label, or null if none was set. A child of the button.
    Label* title() const { return title_.get(); }

    void onEnter() override;
    void onExit() override;
    void setContentSize(Size s) override;
    // Pressed: the pressed picture, else the picture zoomed by 1.1 about its centre (drawing only:
    // scale and bounding box stay as they are).
    void draw(Canvas& canvas, const Affine& world, float opacity) override;

private:
    bool hit(Vec2 worldPoint) const;
    RefPtr<Texture> pressedTexture_;
    bool enabled_ = true, pressed_ = false;
    ClickCallback onClick_;
    TouchCallback onTouch_;
    RefPtr<Label> title_;  // a child, also held here so the pointer never dangles
    // Registered in onEnter, removed in onExit. Held here too, so that a listener the dispatcher
    // already dropped (the node's clean-up) is never touched after it was freed.
    RefPtr<EventListenerTouchOneByOne> listener_;
};

}  // namespace vq
