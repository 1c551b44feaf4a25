// The desktop host in Java: a JVM started inside the program with the desktop host classes
// (velquar-desktop-host.jar), which loads the game library with System.loadLibrary as the phone's
// host does. The game's host calls then travel the same JNI bridge as on the phone; the host
// classes answer through native methods of this program (RegisterNatives), which hand each request
// to the main thread (Director::runOnMainThread) for the HostUi.
//
// No crash handler is installed in this process: HotSpot uses SIGSEGV itself (see docs/desktop.md).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace desktop {

class HostUi;

class JavaHost {
public:
    JavaHost() = default;
    JavaHost(const JavaHost&) = delete;
    JavaHost& operator=(const JavaHost&) = delete;
    ~JavaHost();

    // Starts the JVM with `jar` on the class path and `jvmOptions` added, registers the natives
    // and loads the game library through the host, on a thread of its own, once the first frame
    // has been shown (at the start of the second frame), so that neither the window nor the first
    // frame waits for it or shares the machine with it. The game's host calls made until it is
    // done return at once and are made then, in the order made (hostbridge::holdCalls). When done
    // it logs "desktop: Java host running", or (with log lines saying why) "desktop: no Java
    // host: ..." if there is no JDK, no jar, or a step fails; the game's host calls are then
    // no-ops. One JVM per process. Main thread.
    void start(const std::string& jar, const std::vector<std::string>& jvmOptions);
    // Whether the host runs, once its start is done (waits for a start under way).
    bool running() const;

    // Where the host's requests go (main thread). Null drops them.
    static void setUi(HostUi* ui);

    // The answers to the game, through the host's Java code and its native methods; main thread.
    void videoEnded(bool watched);
    void answerAdsQuery(bool available);

    // Set when the host class asked for an answer to an advertising check; the program answers
    // at the next frame boundary. Main thread.
    static bool takeAdsQuery();

private:
    void startThread(const std::string& jar, const std::vector<std::string>& jvmOptions);
    bool startNow(const std::string& jar, const std::vector<std::string>& jvmOptions);

    std::thread starter_;
    std::atomic<bool> running_{false};
    bool startAsked_ = false;
    // What the start's task finds of this object: null once it is gone.
    std::shared_ptr<JavaHost*> self_ = std::make_shared<JavaHost*>(this);
};

}  // namespace desktop
