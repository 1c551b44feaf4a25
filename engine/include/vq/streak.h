// A motion streak: a ribbon that follows the node's own position and fades out behind it.
#pragma once

#include <string>
#include <vector>

#include "vq/base.h"
#include "vq/node.h"

namespace vq {

class Texture;

class MotionStreak : public Node {
public:
    // fade: seconds a point lives; minSegment: distance before a new point is kept; stroke: width.
    static MotionStreak* create(float fade, float minSegment, float stroke, Color3B color,
                                const std::string& texture);
    bool init(float fade, float minSegment, float stroke, Color3B color, const std::string& texture);
    const char* className() const override { return "MotionStreak"; }

    // Clears the ribbon (the next point starts a new one).
    void reset();
    std::size_t pointCount() const { return points_.size(); }
    void update(float dt) override;
    void onEnter() override;
    void draw(Canvas& canvas, const Affine& world, float opacity) override;

private:
    struct Point { Vec2 position; float age; };
    float fade_ = 0.5f, minSegment_ = 1, stroke_ = 10;
    RefPtr<Texture> texture_;
    std::vector<Point> points_;  // reserved up front: no allocation per frame
};

}  // namespace vq
