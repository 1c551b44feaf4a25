// The host side of the sim: a JVM in the process with the Java test host (velquar-host.jar) that
// loads libvelquar.so itself, so that the library's host calls are real JNI calls that arrive and
// the host's notices go in through the real native methods. Without a JVM the native methods are
// called directly and outgoing calls find no host (no-ops, as on a phone whose host lacks them).
#pragma once

#include <string>

namespace sim {

class Host {
public:
    // Starts the JVM with `jar` on its class path and has Java load the game library. False with
    // the reason if there is no JVM or the library does not load; the sim then runs without one.
    bool startJvm(const std::string& jar, std::string& whyNot);
    bool hasJvm() const { return jvm_; }

    // The host's notices, through the native methods of AppActivity and AppodealCallbacks.
    // False with a reason if the JVM could not make the call.
    bool rewardedVideoFinished(bool finished, std::string& error);
    bool adsAvailable(bool available, std::string& error);
    bool adsValidate(bool available, std::string& error);

private:
    bool callNative(const char* cls, const char* method, bool value, std::string& error);
    bool jvm_ = false;
};

}  // namespace sim
