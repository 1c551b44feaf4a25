/*
 * Starts a JVM inside the process and gets the game library loaded from the Java side.
 * startJvmHost first asks libraryDirectory where the library lies, because that folder has to be
 * among the options before the JVM starts. It then fetches the thread's JNI environment and runs
 * either the caller's loader or loadGameLibrary. Each failing step leaves its reason in `whyNot`.
 */
#include "driver/jvm_host.h"

#include <dlfcn.h>

#include "services/HostBridge.h"
#include "vq/jni.h"

namespace driver {

std::string libraryDirectory() {
    // Looked up by name: the address of a function taken in the program may be a stub of its own
    // (a PLT entry or a canonical address in the executable), which dladdr places in the program.
    void* symbol = dlsym(RTLD_DEFAULT, "Java_com_velquar_game_AppActivity_nativeOnRewaredAdFinished");
    Dl_info info{};
    if (!symbol || !dladdr(symbol, &info) || !info.dli_fname) return "";
    // "/opt/game/libvelquar.so" gives "/opt/game"; a name without a slash gives ".", the current
    // directory.
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool loadGameLibrary(JNIEnv* env, std::string& whyNot) {
    // A null `env` makes no string, so the name passed on is then null.
    vq::jni::LocalRef<jstring> name(env, env ? vq::jni::newString(env, "velquar") : nullptr);
    vq::jni::CallStatus status;
    vq::jni::callStaticVoid(&status, VQ_HOST_CLASS_ACTIVITY, "loadLibrary", "(Ljava/lang/String;)V",
                            name.get());
    if (status == vq::jni::CallStatus::NotFound) {
        whyNot = "the host jar has no AppActivity.loadLibrary";
        return false;
    }
    if (status == vq::jni::CallStatus::Threw) {
        whyNot = "System.loadLibrary(\"velquar\") failed in " + libraryDirectory();
        return false;
    }
    return true;
}

bool startJvmHost(const JvmHostSetup& setup, std::string& whyNot) {
    std::vector<std::string> options;
    // An unknown folder adds no option, which leaves the JVM its default search path.
    if (const std::string libDir = libraryDirectory(); !libDir.empty())
        options.push_back("-Djava.library.path=" + libDir);
    options.insert(options.end(), setup.options.begin(), setup.options.end());
    const auto drop = [](const std::string&) {};
    if (!vq::jni::startJavaVM(setup.classPath, options,
                              setup.output ? vq::jni::OutputHook(setup.output) : vq::jni::OutputHook(drop))) {
        whyNot = "the JVM did not start";
        return false;
    }
    JNIEnv* env = vq::jni::getEnv();
    if (!env) {
        whyNot = "no JNI environment for the thread that started the JVM";
        return false;
    }
    if (setup.loadLibrary ? setup.loadLibrary(env, whyNot) : loadGameLibrary(env, whyNot)) return true;
    // Added to the loader's own text, so a custom loader should set `whyNot` before it returns
    // false.
    whyNot += " (class path " + setup.classPath + ")";
    return false;
}

}  // namespace driver
