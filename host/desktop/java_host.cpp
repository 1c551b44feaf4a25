#include "java_host.h"

#include <jni.h>
#include <sys/stat.h>

#include "driver/jvm_host.h"
#include "host_ui.h"
#include "services/HostBridge.h"
#include "vq/director.h"
#include "vq/jni.h"
#include "vq/log.h"

namespace desktop {

namespace {

const char* const kActivity = VQ_HOST_CLASS_ACTIVITY;
const char* const kAds = VQ_HOST_CLASS_ADS;
const char* const kDesktopHost = VQ_HOST_PACKAGE "/DesktopHost";

// Read and written on the main thread only (tasks run there).
HostUi* gUi = nullptr;
bool gAdsQueried = false;

// The natives run on the caller's thread (customMsg may come from the game-services thread):
// each copies its text and queues the work for the main thread.
void post(std::function<void(HostUi&)> fn) {
    vq::Director::instance().runOnMainThread([fn = std::move(fn)] {
        if (gUi) fn(*gUi);
    });
}

void JNICALL nativeShowRewardedVideo(JNIEnv*, jclass) {
    post([](HostUi& ui) { ui.showRewardedVideo(); });
}

void JNICALL nativeShare(JNIEnv* env, jclass, jstring text) {
    std::string s = vq::jni::toStdString(env, text);
    post([s = std::move(s)](HostUi& ui) { ui.share(s); });
}

void JNICALL nativeShowMessage(JNIEnv* env, jclass, jstring text) {
    std::string s = vq::jni::toStdString(env, text);
    post([s = std::move(s)](HostUi& ui) { ui.showMessage(s); });
}

void JNICALL nativeAdsQueried(JNIEnv*, jclass) {
    vq::Director::instance().runOnMainThread([] { gAdsQueried = true; });
}

void JNICALL nativeLog(JNIEnv* env, jclass, jstring line) {
    vq::log("host: %s", vq::jni::toStdString(env, line).c_str());
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Calls a static void (Z)V method of the host; false (logged) if it is missing or threw.
bool callBool(const char* cls, const char* method, bool value) {
    vq::jni::CallStatus status;
    if (vq::jni::callStaticVoid(&status, cls, method, "(Z)V", value ? JNI_TRUE : JNI_FALSE)) return true;
    if (status == vq::jni::CallStatus::NotFound) {
        vq::log("desktop: the Java host has no %s.%s", cls, method);
    } else {
        vq::log("desktop: %s.%s threw an exception", cls, method);
    }
    return false;
}

// The host's natives come first: the game library's loading may already reach the host classes.
bool registerNatives(JNIEnv* env, std::string& whyNot) {
    vq::jni::LocalRef<jclass> host(env, vq::jni::findClass(env, kDesktopHost));
    if (!host) {
        whyNot = std::string("no class ") + kDesktopHost;
        return false;
    }
    const JNINativeMethod natives[] = {
        {const_cast<char*>("showRewardedVideo"), const_cast<char*>("()V"), reinterpret_cast<void*>(&nativeShowRewardedVideo)},
        {const_cast<char*>("share"), const_cast<char*>("(Ljava/lang/String;)V"), reinterpret_cast<void*>(&nativeShare)},
        {const_cast<char*>("showMessage"), const_cast<char*>("(Ljava/lang/String;)V"), reinterpret_cast<void*>(&nativeShowMessage)},
        {const_cast<char*>("adsQueried"), const_cast<char*>("()V"), reinterpret_cast<void*>(&nativeAdsQueried)},
        {const_cast<char*>("log"), const_cast<char*>("(Ljava/lang/String;)V"), reinterpret_cast<void*>(&nativeLog)},
    };
    const jint rc = env->RegisterNatives(host.get(), natives, static_cast<jint>(sizeof natives / sizeof natives[0]));
    vq::jni::clearException(env);
    if (rc != JNI_OK) {
        whyNot = "cannot register the desktop host's natives";
        return false;
    }
    return true;
}

}  // namespace

JavaHost::~JavaHost() {
    *self_ = nullptr;
    if (starter_.joinable()) {
        starter_.join();
    } else if (startAsked_) {
        hostbridge::releaseHeldCalls();  // to no host: they do nothing, as without one
    }
}

void JavaHost::start(const std::string& jar, const std::vector<std::string>& jvmOptions) {
    if (startAsked_) return;
    startAsked_ = true;
    // From now on the game's host calls wait for the host without holding their callers up.
    hostbridge::holdCalls();
    // Loading libjvm.so and mapping the JVM's memory beside the window's start made that start
    // slower by about what the JVM's own start takes (the dynamic loader's lock, the address
    // space's), so the JVM starts once the first frame has been shown. Tasks queued by a task run
    // a frame later: this one runs at the start of the second frame.
    std::weak_ptr<JavaHost*> self = self_;
    vq::Director::instance().runOnMainThread([self, jar, jvmOptions] {
        vq::Director::instance().runOnMainThread([self, jar, jvmOptions] {
            if (auto host = self.lock(); host && *host) (*host)->startThread(jar, jvmOptions);
        });
    });
}

void JavaHost::startThread(const std::string& jar, const std::vector<std::string>& jvmOptions) {
    starter_ = vq::jni::startInBackground([this, jar, jvmOptions] {
        if (startNow(jar, jvmOptions)) {
            running_ = true;
            vq::log("desktop: Java host running");
        } else {
            vq::log("desktop: no Java host: rewarded videos, sharing and messages do nothing");
        }
        hostbridge::releaseHeldCalls();
    });
}

bool JavaHost::running() const {
    vq::jni::waitForStart();
    return running_;
}

bool JavaHost::startNow(const std::string& jar, const std::vector<std::string>& jvmOptions) {
    if (!fileExists(jar)) {
        vq::log("desktop: %s: not found", jar.c_str());
        return false;
    }
    driver::JvmHostSetup setup;
    setup.classPath = jar;
    // The host runs a handful of calls, none of them hot: without the class-data archive (whose
    // pages it touches on start) and without the compiler the process peaks about 6 MB lower, and
    // the host is ready about 55 ms later, long after the first frame (calls wait for it).
    setup.options = {"-Xrs",  // SIGINT and SIGTERM stay with SDL: they close the window
                     "-Djava.awt.headless=true", "-Xshare:off", "-Xint"};
    setup.options.insert(setup.options.end(), jvmOptions.begin(), jvmOptions.end());
    setup.output = [](const std::string& text) {
        std::string t = text;
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
        if (!t.empty()) vq::log("jvm: %s", t.c_str());
    };
    // As the phone's host: the game library loads through the host class, JNI_OnLoad runs, and
    // the game's natives bind to the host classes.
    setup.loadLibrary = [](JNIEnv* env, std::string& whyNot) {
        return registerNatives(env, whyNot) && driver::loadGameLibrary(env, whyNot);
    };
    std::string why;
    if (driver::startJvmHost(setup, why)) return true;
    vq::log("desktop: %s", why.c_str());
    return false;
}

void JavaHost::setUi(HostUi* ui) { gUi = ui; }

bool JavaHost::takeAdsQuery() {
    const bool queried = gAdsQueried;
    gAdsQueried = false;
    return queried;
}

void JavaHost::videoEnded(bool watched) {
    if (running()) callBool(kActivity, "rewardedVideoEnded", watched);
}

void JavaHost::answerAdsQuery(bool available) {
    if (running()) callBool(kAds, "adsAvailabilityAnswered", available);
}

}  // namespace desktop
