// A motion streak: a ribbon that follows the node's own position and fades out behind it.
// Points are kept in the parent's coordinates, so the ribbon stays where it was drawn while the
// node moves on; the node's own rotation and scale do not apply to it. It steps itself while on
// stage.
#pragma once

#include <string>
#include <vector>

#include "vq/base.h"
#include "vq/node.h"
#include "vq/render.h"

namespace vq {

class Texture;

class MotionStreak : public Node {
public:
    // fade: seconds a point lives; minSegment: distance before a new point is kept; stroke: width.
    static MotionStreak* create(float fade, float minSegment, float stroke, Color3B color,
                                const std::string& texture);
    using Node::init;
    bool init(float fade, float minSegment, float stroke, Color3B color, const std::string& texture);
    const char* className() const override { return "MotionStreak"; }

    Texture* texture() const { return texture_.get(); }
    void setTexture(Texture* texture);

    // Clears the ribbon (the next point starts a new one).
    void reset();
    std::size_t pointCount() const { return points_.size(); }
    // A recorded point, oldest first, in the parent's coordinates.
    Vec2 pointAt(std::size_t i) const { return points_[i].position; }
    // The most points kept at once (older ones give way when the ribbon is longer).
    std::size_t capacity() const { return capacity_; }
    void update(float dt) override;
    void onEnter() override;
    void draw(Canvas& canvas, const Affine& world, float opacity) override;

private:
    struct Point { Vec2 position; float age; };
    float fade_ = 0.5f, minSegment_ = 1, stroke_ = 10;
    RefPtr<Texture> texture_;
    std::vector<Point> points_;  // reserved up front: no allocation per frame
    std::vector<Vertex> vertices_;  // sized up front for the longest ribbon
    std::size_t capacity_ = 0;
};

}  // namespace vq
