/*
 * Joins the window, the host's UI, the Java host, the recorder and the script around the game's
 * frames. frameBoundary() does the work due between two frames and tells the script that a new
 * boundary has come; pushInput() then lets the script run. Touches and the back key are offered to
 * the UI first, and what it does not take is recorded and passed on. WindowScriptTarget answers a
 * script's questions about buttons and state.
 */
#include "session.h"

#include <algorithm>
#include <cstdio>

#include "driver/json_out.h"
#include "driver/snapshot.h"
#include "services/HostBridge.h"
#include "services/playgames/GameServices.h"
#include "vq/button.h"
#include "vq/director.h"
#include "vq/log.h"
#include "vq/texture.h"

namespace desktop {

namespace {

std::uint64_t currentFrame() { return vq::Director::instance().totalFrames(); }

}  // namespace

Session::Session(vq::SdlPlatform& platform, HostUi& ui, JavaHost& java, SessionRecorder* recorder, Config config)
    : platform_(platform), ui_(ui), java_(java), recorder_(recorder), config_(std::move(config)) {
    // saveScreenshot requests are walked with a single index, which needs them in frame order. The
    // stable sort keeps requests for the same frame in the order given.
    std::stable_sort(config_.screenshotsAt.begin(), config_.screenshotsAt.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The Java host answers from a thread of its own: the recording takes each notice where the
    // game acts on it, on the main thread, which is where a replay gives it.
    if (recorder_) {
        // The hook holds the recorder's pointer and outlives this call, so the recorder must live
        // until the destructor takes the hook out.
        hostbridge::setNoticeHook([recorder = recorder_](vq::HostNotice notice, bool value) {
            switch (notice) {
                case vq::HostNotice::Rewarded: recorder->rewarded(currentFrame(), value); break;
                case vq::HostNotice::AdsAvailable: recorder->adsAvailable(currentFrame(), value); break;
                case vq::HostNotice::AdsValidate: recorder->adsValidate(currentFrame(), value); break;
            }
        });
    }
}

Session::~Session() {
    // Without this a later notice would reach a recorder that may be gone.
    if (recorder_) hostbridge::setNoticeHook(nullptr);
}

void Session::videoEnded(bool watched) { java_.videoEnded(watched); }

// Either failure adds to failures_ and leaves the recording alone, so a replay is asked only for
// pictures that were really written.
bool Session::saveScreenshot(const std::string& path) {
    vq::Image image;
    if (!platform_.screenshot(image)) {
        ++failures_;
        return false;
    }
    std::string error;
    // The row length is width * 4: four bytes a pixel and no padding between rows.
    if (!vq::writePng(path, image.width, image.height, image.pixels.data(),
                      static_cast<std::size_t>(image.width) * 4, &error)) {
        vq::log("desktop: %s: cannot write the screenshot (%s)", path.c_str(), error.c_str());
        ++failures_;
        return false;
    }
    vq::log("desktop: screenshot of frame %llu: %s", static_cast<unsigned long long>(currentFrame()), path.c_str());
    if (recorder_) recorder_->screenshot(currentFrame(), replayScreenshotPath(path));
    return true;
}

void Session::frameBoundary() {
    const std::uint64_t frame = currentFrame();
    ui_.frameBoundary(frame);  // may end the countdown: videoEnded
    if (JavaHost::takeAdsQuery()) java_.answerAdsQuery(true);
    // Takes every request that is due, including ones for frames already past. The index moves on
    // even when a save fails, so a shot is tried once.
    while (nextShot_ < config_.screenshotsAt.size() && config_.screenshotsAt[nextShot_].first <= frame) {
        saveScreenshot(config_.screenshotsAt[nextShot_].second);
        ++nextShot_;
    }
    if (script_) script_->newBoundary();
}

bool Session::pushInput() { return script_ && script_->run(); }

// As in the headless driver: the game-services plug-in's work is done before each frame, so that
// its answers land at the same frame in a replay.
void Session::beforeFrame() { playgames::GameServices::waitIdle(); }

bool Session::touch(vq::TouchPhase phase, vq::Vec2 design) {
    // A press the UI takes is neither recorded nor passed on, so the replay sees what the game
    // saw. Moves and releases are not offered to the UI here.
    if (phase == vq::TouchPhase::Began && ui_.pointerDown()) return false;
    if (recorder_) recorder_->touch(currentFrame(), phase, design);
    return true;
}

bool Session::backKey() {
    // As for touches: a key press the UI uses up stays out of the recording.
    if (ui_.backKey()) return false;
    if (recorder_) recorder_->backKey(currentFrame());
    return true;
}

void Session::lifecycle(bool background) {
    if (recorder_) recorder_->lifecycle(currentFrame(), background);
}

void Session::screenshotKey() {
    char name[64];
    // Frame 42 gives "velquar-000042.png". The width is a minimum, so larger numbers are not cut,
    // and even 20 digits fit the buffer.
    std::snprintf(name, sizeof name, "velquar-%06llu.png", static_cast<unsigned long long>(currentFrame()));
    // The empty case must be replaced first, because back() on an empty string is undefined.
    std::string dir = config_.shotsDir.empty() ? "." : config_.shotsDir;
    if (dir.back() != '/') dir += '/';
    saveScreenshot(dir + name);
}

bool WindowScriptTarget::buttonCentre(const std::string& name, vq::Vec2& centre) {
    const vq::Button* button = driver::findVisibleButton(name);
    if (!button) return false;
    centre = driver::centreOf(button);
    return true;
}

void WindowScriptTarget::state() {
    // The headless driver's answer to `state`, line for line.
    driver::Json answer = driver::Json::object();
    answer["ok"] = true;
    answer["state"] = driver::stateSnapshot();
    std::printf("%s\n", driver::toLine(answer).c_str());
    // Output to a pipe is normally buffered; flushing lets a waiting reader have the line at once.
    std::fflush(stdout);
}

}  // namespace desktop
