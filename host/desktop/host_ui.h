// The desktop's stand-ins for the phone host's own screens: the rewarded-video countdown, text
// messages (toasts) and sharing through the clipboard. Drawn by the platform over the game as a
// tree of engine nodes in design units (root()), never on stage.
//
// Time is counted in frames, given at every frame boundary, so a countdown lasts the same number
// of frames on every machine and stands still while the game is in the background. Main thread
// only: requests from other threads come through Director::runOnMainThread (java_host.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vq/base.h"
#include "vq/math.h"

namespace vq {
class Label;
class Node;
}  // namespace vq

namespace desktop {

class HostUi {
public:
    static constexpr double kVideoSeconds = 3.0;
    static constexpr double kMessageSeconds = 2.5;

    struct Services {
        // Reports the end of a rewarded video to the host: true when the countdown ran out,
        // false when it was skipped. Runs at a frame boundary.
        std::function<void(bool watched)> videoEnded;
        // Puts text on the clipboard; false if that failed.
        std::function<bool(const std::string& text)> copyToClipboard;
        // What the game shows now (the running scene): a toast keeps clear of its buttons and
        // captions, and goes when another screen takes its place. Null or empty: nothing to keep
        // clear of.
        std::function<vq::Node*()> screen;
    };

    // `frameSeconds`: the length of one frame; 0: the running game's (Director::animationInterval()),
    // asked when a countdown or a message starts.
    explicit HostUi(Services services, double frameSeconds = 0);
    ~HostUi();
    HostUi(const HostUi&) = delete;
    HostUi& operator=(const HostUi&) = delete;

    // The overlay tree (owned here).
    vq::Node* root() const;

    // Starts the countdown; a second request while one runs is ignored (logged).
    void showRewardedVideo();
    // One toast at a time: a newer one replaces the one on show.
    void showMessage(const std::string& text);
    // Copies to the clipboard and shows the text (or that copying failed).
    void share(const std::string& text);

    // At every frame boundary, with the director's frame count: ends a countdown that has run
    // its frames (reporting true) and takes down a message whose time is up or whose screen has
    // been replaced.
    void frameBoundary(std::uint64_t frame);
    // Input while the countdown shows belongs to it: a press or the back key skips the video
    // (reporting false). True if the input was taken (it must not reach the game).
    bool pointerDown();
    bool backKey();

    bool videoShowing() const { return videoShowing_; }
    // Whole seconds left on the countdown, rounded up (0 when none shows).
    int videoSecondsLeft() const;
    // The message on show (none or one).
    std::vector<std::string> messages() const;
    // Where the toast stands, in design units (empty when none shows).
    vq::Rect messageArea() const;

private:
    struct Message {
        std::string text;
        std::uint64_t until = 0;
        // The screen it was shown on, kept so that its address cannot pass to the next one.
        vq::RefPtr<vq::Node> screen;
    };
    std::uint64_t framesFor(double seconds) const;
    void endVideo(bool watched);
    void buildVideo();
    void refresh();
    vq::Node* currentScreen() const;
    // Moves the toast to the lowest place where it hides none of the screen's buttons and
    // captions.
    void placeMessage();

    Services services_;
    double frameSeconds_;
    std::uint64_t videoFrames_;  // of the countdown showing or last shown
    std::uint64_t frame_ = 0;  // the last boundary's frame
    bool videoShowing_ = false;
    std::uint64_t videoStart_ = 0;
    std::optional<Message> message_;

    vq::RefPtr<vq::Node> root_;
    vq::Node* video_ = nullptr;       // children of root_
    vq::Label* videoCount_ = nullptr;
    vq::Node* messageLayer_ = nullptr;
    float messageHeight_ = 0;
    std::vector<vq::Rect> obstacles_;  // kept between frames: no allocation once it has grown
    int shownSeconds_ = -1;
};

}  // namespace desktop
