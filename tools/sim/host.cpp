#include "host.h"

#include <dlfcn.h>
#include <jni.h>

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

std::string libraryDirectory() {
    // Looked up by name: the address of a function taken in the program may be a stub of its own.
    void* symbol = dlsym(RTLD_DEFAULT, "Java_com_velquar_game_AppActivity_nativeOnRewaredAdFinished");
    Dl_info info{};
    if (!symbol || !dladdr(symbol, &info) || !info.dli_fname) return "";
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool Host::startJvm(const std::string& jar, std::string& whyNot) {
    // startJavaVM says why it failed through the engine's log; catch that line for the reason.
    std::string logged;
    vq::setLogHook([&logged](const std::string& line) {
        if (logged.empty()) logged = line;
    });
    const std::string libDir = libraryDirectory();
    // The JVM's own output (warnings, its crash reports) is not ours to print on stdout.
    const bool started = vq::jni::startJavaVM(jar, {"-Djava.library.path=" + libDir, "-Xss2m"},
                                              [](const std::string&) {});
    vq::setLogHook({});
    if (!started) {
        whyNot = logged.empty() ? "the JVM did not start" : logged;
        return false;
    }
    // Java loads the library itself: JNI_OnLoad runs and the native methods bind to the host
    // classes, in the very copy of libvelquar.so this program runs.
    JNIEnv* env = vq::jni::getEnv();
    vq::jni::LocalRef<jstring> name(env, env ? vq::jni::newString(env, "velquar") : nullptr);
    vq::jni::CallStatus status;
    vq::jni::callStaticVoid(&status, VQ_HOST_CLASS_ACTIVITY, "loadLibrary", "(Ljava/lang/String;)V",
                            name.get());
    if (status == vq::jni::CallStatus::NotFound) {
        whyNot = "the host jar has no AppActivity.loadLibrary (" + jar + ")";
        return false;
    }
    if (status == vq::jni::CallStatus::Threw) {
        whyNot = "System.loadLibrary(\"velquar\") failed in " + libDir;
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

// Sanitizer builds: LeakSanitizer cannot judge the JVM (it keeps its allocations in mappings of
// its own, and the TLS of its threads trips the scan). Without the TLS scan, what system
// libraries keep in thread-local caches (glib's slices, loaded with the SDL libraries) looks
// lost too. Leaks of our own code are still reported. Unused in other builds.
extern "C" const char* __lsan_default_options() { return "use_tls=0:print_suppressions=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\nleak:libjava.so\nleak:libjli.so\nleak:libzip.so\nleak:libnio.so\n"
           "leak:libnet.so\nleak:_dl_map_object_deps\nleak:libglib-2.0.so\n";
}
