// The plug-in's leaderboard screen in this build: over a dim of the whole running scene, a panel
// with a title and the player's stored best of each leaderboard, in the game's default font. A
// tap or the back key closes it; the back key goes no further. Main thread only.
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
    // A leaderboard as a player reads it: its title if the game's configuration gives one
    // (kLeaderboardTitles), else its name made readable ("OTHER_BOARD" is "Other board").
    static std::string displayName(const std::string& name);

    bool init() override;
    void draw(vq::Canvas& canvas, const vq::Affine& world, float opacity) override;

    // Above the game's popups and overlays (z-order 5).
    static constexpr int kZOrder = 1000;

private:
    bool flatDim_ = true;  // no dim picture in the package: draw a flat one
};

}  // namespace playgames
