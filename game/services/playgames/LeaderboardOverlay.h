// The plug-in's leaderboard screen in this build: a dark translucent panel over the whole running
// scene with the stored best of each leaderboard. Any tap closes it. Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vq/node.h"

namespace vq {
class Canvas;
class Label;
}

namespace playgames {

class LeaderboardOverlay : public vq::Node {
public:
    // Adds a new overlay to the running scene (replacing one already shown); does nothing when
    // there is no running scene. Returns the overlay, owned by the scene.
    static LeaderboardOverlay* show(const std::vector<std::pair<std::string, long>>& entries);
    // The text listed: one line per leaderboard, or a line saying there are no scores yet.
    static std::string listText(const std::vector<std::pair<std::string, long>>& entries);

    bool init() override;
    void draw(vq::Canvas& canvas, const vq::Affine& world, float opacity) override;

    // Above the game's popups and overlays (z-order 5).
    static constexpr int kZOrder = 1000;
};

}  // namespace playgames
