// One run of the desktop program: what happens at each frame boundary (the host's countdown and
// messages, window screenshots, the test script), which input the game gets, and the recording.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host_ui.h"
#include "java_host.h"
#include "recorder.h"
#include "script.h"
#include "vq/desktop.h"

namespace desktop {

class Session : public vq::DesktopListener {
public:
    struct Config {
        std::vector<std::pair<std::uint64_t, std::string>> screenshotsAt;
        std::string shotsDir = ".";
    };
    // Everything given must outlive the session; recorder and script may be null.
    Session(vq::SdlPlatform& platform, HostUi& ui, JavaHost& java, SessionRecorder* recorder, Config config);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    void setScript(ScriptPlayer* script) { script_ = script; }

    // The host's end of a rewarded video: to the game through the Java host (the recording takes
    // it where the game does).
    void videoEnded(bool watched);
    // Writes a window screenshot to `path` and records the replay's own beside it.
    bool saveScreenshot(const std::string& path);
    // Screenshots that could not be taken or written.
    int failures() const { return failures_; }

    // --- vq::DesktopListener ---
    void frameBoundary() override;
    bool pushInput() override;
    void beforeFrame() override;
    bool touch(vq::TouchPhase phase, vq::Vec2 design) override;
    bool backKey() override;
    void lifecycle(bool background) override;
    void screenshotKey() override;

private:
    vq::SdlPlatform& platform_;
    HostUi& ui_;
    JavaHost& java_;
    SessionRecorder* recorder_;
    ScriptPlayer* script_ = nullptr;
    Config config_;
    std::size_t nextShot_ = 0;  // into config_.screenshotsAt, sorted by frame
    int failures_ = 0;
};

// The script's commands as window events.
class WindowScriptTarget : public ScriptTarget {
public:
    // `fingers`: touches as a touch screen's finger instead of the mouse.
    WindowScriptTarget(vq::SdlPlatform& platform, Session& session, bool fingers)
        : platform_(platform), session_(session), fingers_(fingers) {}
    void touch(vq::TouchPhase phase, vq::Vec2 design) override {
        if (fingers_)
            platform_.pushFinger(phase, design);
        else
            platform_.pushTouch(phase, design);
    }
    void backKey() override { platform_.pushBackKey(); }
    void focus(bool focused) override { platform_.pushFocus(focused); }
    void screenshot(const std::string& path) override { session_.saveScreenshot(path); }
    bool buttonCentre(const std::string& name, vq::Vec2& centre) override;
    void state() override;
    void quit() override { platform_.pushQuit(); }

private:
    vq::SdlPlatform& platform_;
    Session& session_;
    bool fingers_;
};

}  // namespace desktop
