#include "host.h"

#include <jni.h>

#include "driver/jvm_host.h"
#include "services/HostBridge.h"
#include "vq/jni.h"
#include "vq/log.h"

// The native methods as libvelquar.so exports them (services/JniExports.cpp). Called directly
// only when no JVM runs; they do not touch the JNI environment.
extern "C" {
void Java_com_velquar_game_AppActivity_nativeOnRewaredAdFinished(JNIEnv*, jclass, jboolean);
void Java_com_velquar_game_AppodealCallbacks_nativeUpdateAdAvailable(JNIEnv*, jclass, jboolean);
void Java_com_velquar_game_AppodealCallbacks_nativeValidateAdAvailable(JNIEnv*, jclass, jboolean);
}

namespace sim {

bool Host::startJvm(const std::string& jar, std::string& whyNot) {
    // What fails says more through the engine's log; the first line it logs joins the reason.
    std::string logged;
    vq::setLogHook([&logged](const std::string& line) {
        if (logged.empty()) logged = line;
    });
    std::string why;
    // The JVM's own output (warnings, its crash reports) is not ours to print on stdout: dropped.
    const bool started = driver::startJvmHost({jar, {"-Xss2m"}, nullptr, nullptr}, why);
    vq::setLogHook({});
    if (!started) {
        whyNot = logged.empty() ? why : why + ": " + logged;
        return false;
    }
    jvm_ = true;
    return true;
}

bool Host::callNative(const char* cls, const char* method, bool value, std::string& error) {
    vq::jni::CallStatus status;
    if (vq::jni::callStaticVoid(&status, cls, method, "(Z)V", value ? JNI_TRUE : JNI_FALSE)) return true;
    error = status == vq::jni::CallStatus::NotFound
                ? std::string("the host has no native method ") + method
                : std::string(method) + " threw in the JVM";
    return false;
}

bool Host::rewardedVideoFinished(bool finished, std::string& error) {
    if (jvm_) return callNative(VQ_HOST_CLASS_ACTIVITY, "nativeOnRewaredAdFinished", finished, error);
    Java_com_velquar_game_AppActivity_nativeOnRewaredAdFinished(nullptr, nullptr, finished);
    return true;
}

bool Host::adsAvailable(bool available, std::string& error) {
    if (jvm_) return callNative(VQ_HOST_CLASS_ADS, "nativeUpdateAdAvailable", available, error);
    Java_com_velquar_game_AppodealCallbacks_nativeUpdateAdAvailable(nullptr, nullptr, available);
    return true;
}

bool Host::adsValidate(bool available, std::string& error) {
    if (jvm_) return callNative(VQ_HOST_CLASS_ADS, "nativeValidateAdAvailable", available, error);
    Java_com_velquar_game_AppodealCallbacks_nativeValidateAdAvailable(nullptr, nullptr, available);
    return true;
}

}  // namespace sim
