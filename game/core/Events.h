// Names of the game's custom events; each value is the constant's own name. Who posts and who
// listens is written next to each; the posting helpers are in core/EventUtils.h.
#pragma once

#include <string>

namespace Events {

// Knife selector -> main menu: a knife was chosen (fade to a new gameplay scene).
inline const std::string ON_KNIFE_SELECTED = "ON_KNIFE_SELECTED";
// Knife selector -> main menu: the close button (remove the selector).
inline const std::string ON_KNIFE_SELECTOR_CLOSED = "ON_KNIFE_SELECTOR_CLOSED";
// Quit confirmation -> pause popup: "no", after its exit animation.
inline const std::string ON_POPUP_QUIT_NO_CLICKED = "ON_POPUP_QUIT_NO_CLICKED";
// Declared; nobody posts or listens.
inline const std::string ON_POPUP_QUIT_YES_CLICKED = "ON_POPUP_QUIT_YES_CLICKED";
// Pause popup -> gameplay scene: resume, after its exit animation.
inline const std::string ON_POPUP_PAUSE_RESUME = "ON_POPUP_PAUSE_RESUME";
// Declared; nobody posts or listens.
inline const std::string ON_POPUP_PAUSE_OPTIONS = "ON_POPUP_PAUSE_OPTIONS";
inline const std::string ON_POPUP_PAUSE_QUIT = "ON_POPUP_PAUSE_QUIT";
inline const std::string ON_POPUP_REMATCH_CLICKED = "ON_POPUP_REMATCH_CLICKED";
inline const std::string ON_POPUP_CONTINUE_CLICKED = "ON_POPUP_CONTINUE_CLICKED";
// Host bridge -> gameplay scene and knife selector: a rewarded video ended. The only event with
// user data: the host's boolean result as the pointer value itself (null false, non-null true).
inline const std::string ON_REWAREDED_AD_FINISHED = "ON_REWAREDED_AD_FINISHED";
// Game over popup -> gameplay scene: quit after a game that met or beat the highscore.
inline const std::string ON_SHOW_HIGHSCORE = "ON_SHOW_HIGHSCORE";

}  // namespace Events
