/*
 * Trails a fading ribbon behind a moving node. Each update ages the recorded points, drops the
 * expired ones and records the node's position once it has moved far enough; draw then joins those
 * points and the node's present place into triangles that grow more transparent with age. The
 * points are kept oldest first, and both steps rely on that order. The vertex buffer gets its size
 * once, in init, so the cap on points in update is what keeps draw inside it.
 */
#include "vq/streak.h"

#include <algorithm>
#include <cmath>

#include "vq/texture.h"

namespace vq {

MotionStreak* MotionStreak::create(float fade, float minSegment, float stroke, Color3B color,
                                   const std::string& texture) {
    return makeAutoreleased<MotionStreak>(fade, minSegment, stroke, color, texture);
}

bool MotionStreak::init(float fade, float minSegment, float stroke, Color3B color,
                        const std::string& texture) {
    if (!Node::init()) return false;
    // The floor keeps the division by fade_ in draw finite for a zero or negative fade.
    fade_ = std::max(fade, 1e-3f);
    minSegment_ = std::max(minSegment, 0.0f);
    stroke_ = std::max(stroke, 0.0f);
    setColor(color);
    if (!texture.empty()) texture_ = TextureCache::instance().add(texture);
    // One point a frame at most: enough for the fade at up to 240 frames a second.
    capacity_ = std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(fade_ * 240.0f)) + 2, 8, 4096);
    // A fade of 0.5 gives 120 + 2 = 122 points and 732 vertices.
    points_.reserve(capacity_);
    vertices_.resize(capacity_ * 6);  // capacity_ points plus the head: capacity_ segments
    return true;
}

void MotionStreak::reset() { points_.clear(); }

void MotionStreak::setTexture(Texture* texture) { texture_ = texture; }

void MotionStreak::onEnter() {
    Node::onEnter();
    // Points left from an earlier stay would be joined to the node's new place by one long band.
    reset();
    scheduleUpdate();
}

void MotionStreak::update(float dt) {
    for (Point& p : points_) p.age += dt;
    // Oldest first, so the expired ones are a prefix.
    auto alive = std::find_if(points_.begin(), points_.end(), [this](const Point& p) { return p.age < fade_; });
    points_.erase(points_.begin(), alive);
    const Vec2 head = position();
    if (points_.empty() || head.distance(points_.back().position) >= minSegment_) {
        // At capacity the oldest point goes, which shortens the tail instead of outgrowing
        // vertices_.
        if (points_.size() == capacity_) points_.erase(points_.begin());
        points_.push_back(Point{head, 0});
    }
}

void MotionStreak::draw(Canvas& canvas, const Affine& world, float opacity) {
    // The points live in the parent's space: undo this node's own transform.
    const Affine own = nodeToParent();
    const float det = own.a * own.d - own.b * own.c;
    // A node scaled to zero has no inverse, so the parent's world transform is asked for directly.
    const Affine parentWorld = std::fabs(det) > 1e-12f ? world * own.inverse()
                               : parent()                 ? parent()->nodeToWorld()
                                                          : Affine::identity();
    // The recorded points, then the head where the node is now (if it has moved on).
    const std::size_t recorded = points_.size();
    const Vec2 here = position();
    const bool withHead = recorded > 0 && here.distance(points_.back().position) > 1e-3f;
    const std::size_t n = recorded + (withHead ? 1 : 0);
    if (n < 2 || stroke_ <= 0) return;
    auto pointPos = [&](std::size_t i) { return i < recorded ? points_[i].position : here; };
    auto pointAge = [&](std::size_t i) { return i < recorded ? points_[i].age : 0.0f; };

    const Color3B c = color();
    const float half = stroke_ / 2;
    Vertex left{}, right{}, prevLeft{}, prevRight{};
    int count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 p = pointPos(i);
        // The direction runs from the previous point to the next, so adjoining segments share one
        // edge; at the ends the point itself stands in for the absent neighbour. For (0,0),
        // (10,0), (10,10) the middle direction is (10,10) before normalizing.
        const Vec2 dir = (pointPos(std::min(i + 1, n - 1)) - pointPos(i > 0 ? i - 1 : 0)).normalized();
        const Vec2 normal{-dir.y, dir.x};
        const float life = std::clamp(1.0f - pointAge(i) / fade_, 0.0f, 1.0f);
        const Color4B col{c.r, c.g, c.b, static_cast<std::uint8_t>(std::lround(life * opacity * 255.0f))};
        // The early return above guarantees n >= 2, so this never divides by zero.
        const float v = static_cast<float>(i) / static_cast<float>(n - 1);
        left = Vertex{parentWorld.apply(p + normal * half), {0, v}, col};
        right = Vertex{parentWorld.apply(p - normal * half), {1, v}, col};
        if (i > 0) {
            Vertex* out = &vertices_[count];
            out[0] = prevLeft;
            out[1] = prevRight;
            out[2] = left;
            out[3] = prevRight;
            out[4] = right;
            out[5] = left;
            count += 6;
        }
        prevLeft = left;
        prevRight = right;
    }
    canvas.drawTriangles(texture_.get(), vertices_.data(), count);
}

}  // namespace vq
