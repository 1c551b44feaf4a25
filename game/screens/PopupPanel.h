// The panel ("mainNode") of the four in-game popups: it grows from nothing when the popup opens,
// and the popups that close themselves (pause, quit confirmation) shrink it away before they
// report back. Both take 0.2 s. Without a panel (a broken layout, logged by its lookup) `done`
// runs at once, so the popup still counts down or closes.
#pragma once

#include <functional>

namespace vq {
class Node;
}

namespace screens {

constexpr float kPanelScaleSeconds = 0.2f;

// Scale 0 at once, then to 1.0 in 0.2 s; `done`, if given, runs when it is full size.
void scalePanelIn(vq::Node* panel, std::function<void()> done = {});
// To scale 0 in 0.2 s, then `done`.
void scalePanelOut(vq::Node* panel, std::function<void()> done);

}  // namespace screens
