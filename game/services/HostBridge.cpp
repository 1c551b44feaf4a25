#include "services/HostBridge.h"

#include <deque>
#include <functional>
#include <mutex>

#include "core/EventUtils.h"
#include "core/Events.h"
#include "vq/director.h"
#include "vq/jni.h"
#include "vq/log.h"
#include "vq/session_log.h"

extern "C" {
bool isAdsAvailable = false;
}

namespace {

std::mutex gHookMutex;
hostbridge::HostCallHook* gHook = nullptr;  // never destroyed: the plug-in's thread may call late

void reportCall(const char* method, const std::vector<std::string>& args) {
    hostbridge::HostCallHook hook;
    {
        std::lock_guard<std::mutex> lock(gHookMutex);
        if (gHook) hook = *gHook;
    }
    if (hook) hook(method, args);
}

// Calls a static void method of the host. A call that throws in Java leaves no exception
// pending (on a native thread it would stay there for the next JNI call, on a Java thread it
// would escape into the host). True if the method was found and called, thrown or not.
template <typename... Args>
bool callHost(const char* classPath, const char* method, const char* signature, Args... args) {
    vq::jni::CallStatus status;
    vq::jni::callStaticVoid(&status, classPath, method, signature, args...);
    if (status == vq::jni::CallStatus::Threw) vq::log("host: %s threw an exception", method);
    return status != vq::jni::CallStatus::NotFound;
}

void callVoid(const char* classPath, const char* method) {
    if (callHost(classPath, method, "()V")) reportCall(method, {});
}

// The method is looked up first; when it is missing nothing more is touched. Texts go to the JVM
// as modified UTF-8 made from repaired UTF-8; the hook sees the repaired text. Their references
// go with the call: a native thread has no frame that would free them.
void callWithTexts(const char* method, const char* signature, std::vector<std::string> texts) {
    vq::jni::MethodInfo info;
    if (!vq::jni::getStaticMethodInfo(info, VQ_HOST_CLASS_ACTIVITY, method, signature)) return;
    JNIEnv* env = info.env;
    const vq::jni::LocalRef<jclass> cls(env, info.classID);
    using JString = vq::jni::LocalRef<jstring>;
    JString js[3];
    for (std::size_t i = 0; i < texts.size() && i < 3; ++i) {
        texts[i] = vq::jni::sanitizeUtf8(texts[i]);
        js[i] = JString(env, vq::jni::newString(env, texts[i].c_str()));
    }
    if (texts.size() == 3) {
        env->CallStaticVoidMethod(cls.get(), info.methodID, js[0].get(), js[1].get(), js[2].get());
    } else {
        env->CallStaticVoidMethod(cls.get(), info.methodID, js[0].get());
    }
    // A call that throws leaves no exception pending (see callHost).
    if (vq::jni::clearException(env)) vq::log("host: %s threw an exception", method);
    reportCall(method, texts);
}

std::string textOf(const char* s) { return s ? std::string(s) : std::string(); }

// Calls held while the host starts, in the order made. Never destroyed, as the hook above.
struct Held {
    std::mutex mutex;
    bool holding = false;
    std::deque<std::function<void()>> calls;
};
Held& held() {
    static Held* h = new Held;
    return *h;
}

// Makes `call` now, or keeps it for releaseHeldCalls while calls are held.
void deliver(std::function<void()> call) {
    Held& h = held();
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        if (h.holding) {
            h.calls.push_back(std::move(call));
            return;
        }
    }
    call();
}

hostbridge::NoticeHook& noticeHook() {
    static hostbridge::NoticeHook* hook = new hostbridge::NoticeHook;  // game thread only
    return *hook;
}

// A notice from the host acts on the game's thread: at once when it came there, else at the next
// frame boundary (a phone's advertising plug-in calls from its own thread or the UI thread). The
// session log and the hook hear of it where it acts.
void onGameThread(vq::HostNotice notice, bool value, std::function<void()> act) {
    auto apply = [notice, value, act = std::move(act)] {
        vq::sessionLog().host(notice, value);
        if (noticeHook()) noticeHook()(notice, value);
        act();
    };
    vq::Director& director = vq::Director::instance();
    if (director.isMainThread()) {
        apply();
    } else {
        director.runAtNextBoundary(std::move(apply));
    }
}

}  // namespace

namespace hostbridge {

void setNoticeHook(NoticeHook hook) { noticeHook() = std::move(hook); }

void setHostCallHook(HostCallHook hook) {
    std::lock_guard<std::mutex> lock(gHookMutex);
    if (!gHook) gHook = new HostCallHook();
    *gHook = std::move(hook);
}

void holdCalls() {
    Held& h = held();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.holding = true;
}

// Calls are let through again only once the queue is empty, so that one made meanwhile (on any
// thread) never overtakes one made before it.
void releaseHeldCalls() {
    Held& h = held();
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> lock(h.mutex);
            if (h.calls.empty()) {
                h.holding = false;
                return;
            }
            call = std::move(h.calls.front());
            h.calls.pop_front();
        }
        call();
    }
}

}  // namespace hostbridge

extern "C" {

void showRewardedVideo() {
    deliver([] { callVoid(VQ_HOST_CLASS_ACTIVITY, "showRewardedVideo"); });
}

void showInterstitial() {
    deliver([] { callVoid(VQ_HOST_CLASS_ACTIVITY, "showInterstitial"); });
}

// Texts are copied at once: the caller's may be gone by the time a held call is made.
void shareApp(const char* a, const char* b, const char* c) {
    deliver([texts = std::vector<std::string>{textOf(a), textOf(b), textOf(c)}] {
        callWithTexts("shareApp", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", texts);
    });
}

void shareHighscore(int score) {
    deliver([score] {
        if (callHost(VQ_HOST_CLASS_ACTIVITY, "shareHighscore", "(I)V", static_cast<jint>(score)))
            reportCall("shareHighscore", {std::to_string(score)});
    });
}

void customMsg(const char* text) {
    deliver([texts = std::vector<std::string>{textOf(text)}] {
        callWithTexts("customMsg", "(Ljava/lang/String;)V", texts);
    });
}

void removeSplashScreen() {
    deliver([] { callVoid(VQ_HOST_CLASS_ACTIVITY, "removeSplashScreen"); });
}

void checkIfAdsAvailable() {
    deliver([] { callVoid(VQ_HOST_CLASS_ADS, "checkIfAdsAvailable"); });
}

void OnRewaredAdFinished(bool finished) {
    onGameThread(vq::HostNotice::Rewarded, finished, [finished] {
        core::EventUtils::dispatchEvent(Events::ON_REWAREDED_AD_FINISHED,
                                        finished ? reinterpret_cast<void*>(1) : nullptr);
    });
}

// The flag is written on the game's thread too; atomically, for tools that read it from theirs.
void updateAdAvailable(bool available) {
    onGameThread(vq::HostNotice::AdsAvailable, available,
                 [available] { __atomic_store_n(&isAdsAvailable, available, __ATOMIC_RELAXED); });
}

void validateVideoAdAvailable(bool available) {
    onGameThread(vq::HostNotice::AdsValidate, available,
                 [available] { __atomic_store_n(&isAdsAvailable, available, __ATOMIC_RELAXED); });
}

}  // extern "C"
