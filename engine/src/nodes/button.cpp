/*
 * Shows a picture that reacts to touches and reports them through a touch call-back and a click
 * call-back. Entering the stage registers a listener whose handlers test the finger with hit() and
 * set pressed_, and draw() reads that flag to choose the look. Leaving the stage removes the
 * listener and clears the flag, so the handlers' plain pointer to the button is tied to its time
 * on stage. The optional title is a child label kept centred whenever the size or the title
 * changes.
 */
#include "vq/button.h"

#include "vq/director.h"
#include "vq/texture.h"

namespace vq {

Button* Button::create(const std::string& picture, const std::string& pressedPicture) {
    return makeAutoreleased<Button>(picture, pressedPicture);
}

bool Button::init(const std::string& picture, const std::string& pressedPicture) {
    if (!Sprite::init(picture)) return false;
    // Without a second picture pressedTexture_ stays empty, and draw() enlarges the normal one
    // instead.
    if (!pressedPicture.empty()) pressedTexture_ = TextureCache::instance().add(pressedPicture);
    return true;
}

bool Button::isVisibleOnStage() const {
    for (const Node* n = this; n; n = n->parent())
        if (!n->isVisible()) return false;
    return true;
}

bool Button::hit(Vec2 worldPoint) const {
    // Scaled to nothing (a popup panel before it scales in), the button covers no area; the
    // inverse of its transform would be meaningless.
    const Affine world = nodeToWorld();
    if (world.a * world.d - world.b * world.c == 0) return false;
    const Size s = contentSize();
    // The touch is taken back into the button's own coordinates, so the test also holds when the
    // button or a parent is rotated or scaled.
    return Rect(0, 0, s.width, s.height).contains(world.inverse().apply(worldPoint));
}

void Button::onEnter() {
    Sprite::onEnter();
    RefPtr<EventListenerTouchOneByOne> l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    // Each handler keeps the button alive while its call-backs run: a click may close the popup
    // the button sits on.
    l->onTouchBegan = [this](Touch* touch, Event*) {
        if (!enabled_ || !isVisibleOnStage() || !hit(touch->location)) return false;
        RefPtr<Button> keep(this);
        pressed_ = true;
        if (onTouch_) onTouch_(this, TouchType::Began);
        return true;
    };
    l->onTouchMoved = [this](Touch* touch, Event*) {
        RefPtr<Button> keep(this);
        pressed_ = hit(touch->location);  // the pressed look follows the finger in and out
        if (onTouch_) onTouch_(this, TouchType::Moved);
    };
    l->onTouchEnded = [this](Touch* touch, Event*) {
        RefPtr<Button> keep(this);
        pressed_ = false;
        // Decided before onTouch_ runs, so a call-back that disables or hides the button does not
        // take back the click. A release outside the area reports Canceled and no click.
        const bool click = hit(touch->location) && enabled_ && isVisibleOnStage();
        if (onTouch_) onTouch_(this, click ? TouchType::Ended : TouchType::Canceled);
        if (click && onClick_) onClick_(this);
    };
    l->onTouchCancelled = [this](Touch*, Event*) {
        RefPtr<Button> keep(this);
        pressed_ = false;
        if (onTouch_) onTouch_(this, TouchType::Canceled);
    };
    Director::instance().eventDispatcher().addListenerWithSceneGraphPriority(l.get(), this);
    listener_ = l;
}

void Button::onExit() {
    if (listener_) {
        Director::instance().eventDispatcher().removeListener(listener_.get());
        listener_.reset();
    }
    // A button removed in mid-touch gets no end event from the removed listener, and would
    // otherwise look pressed when it enters again.
    pressed_ = false;
    Sprite::onExit();
}

void Button::setContentSize(Size s) {
    Sprite::setContentSize(s);
    if (title_) title_->setPosition(s.width / 2, s.height / 2);
}

void Button::setTitle(const std::string& text, const std::string& font, float size, Color3B color) {
    if (!title_) {
        title_ = Label::create(text, font, size);
        if (!title_) return;
        addChild(title_.get(), 1);
    } else {
        title_->setText(text);
        title_->setFont(font);
        title_->setFontSize(size);
    }
    title_->setColor(color);
    const Size s = contentSize();
    title_->setPosition(s.width / 2, s.height / 2);
}

void Button::draw(Canvas& canvas, const Affine& world, float opacity) {
    if (pressed_ && pressedTexture_) {
        drawPicture(canvas, *pressedTexture_, world, opacity);
        return;
    }
    Texture* normal = texture();
    if (!normal) return;
    if (pressed_) {
        const Size s = contentSize();
        // Enlarges by a tenth about the centre: with a width of 200, x = 0 goes to -10, 200 to
        // 210, and 100 stays.
        const Affine zoom{1.1f, 0, 0, 1.1f, -0.05f * s.width, -0.05f * s.height};
        drawPicture(canvas, *normal, world * zoom, opacity);
    } else {
        drawPicture(canvas, *normal, world, opacity);
    }
}

}  // namespace vq
