#include "services/HostBridge.h"

#include <mutex>

#include "core/EventUtils.h"
#include "core/Events.h"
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

// A call that throws in Java must not leave the exception pending: on a native thread it would
// stay there for the next JNI call, and on a Java thread it would escape into the host.
void finishCall(const vq::jni::MethodInfo& info, const char* method) {
    if (vq::jni::clearException(info.env)) vq::log("host: %s threw an exception", method);
    info.env->DeleteLocalRef(info.classID);
}

void callVoid(const char* classPath, const char* method) {
    vq::jni::MethodInfo info;
    if (!vq::jni::getStaticMethodInfo(info, classPath, method, "()V")) return;
    info.env->CallStaticVoidMethod(info.classID, info.methodID);
    finishCall(info, method);
    reportCall(method, {});
}

// Texts go to the JVM as modified UTF-8 made from repaired UTF-8; the hook sees the repaired text.
void callWithTexts(const char* method, const char* signature, std::vector<std::string> texts) {
    vq::jni::MethodInfo info;
    if (!vq::jni::getStaticMethodInfo(info, VQ_HOST_CLASS_ACTIVITY, method, signature)) return;
    jstring js[3] = {nullptr, nullptr, nullptr};
    for (std::size_t i = 0; i < texts.size() && i < 3; ++i) {
        texts[i] = vq::jni::sanitizeUtf8(texts[i]);
        js[i] = vq::jni::newString(info.env, texts[i].c_str());
    }
    if (texts.size() == 3)
        info.env->CallStaticVoidMethod(info.classID, info.methodID, js[0], js[1], js[2]);
    else
        info.env->CallStaticVoidMethod(info.classID, info.methodID, js[0]);
    // The strings' local references go too: a native thread has no frame that would free them.
    for (jstring s : js)
        if (s) info.env->DeleteLocalRef(s);
    finishCall(info, method);
    reportCall(method, texts);
}

std::string textOf(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

namespace hostbridge {

void setHostCallHook(HostCallHook hook) {
    std::lock_guard<std::mutex> lock(gHookMutex);
    if (!gHook) gHook = new HostCallHook();
    *gHook = std::move(hook);
}

}  // namespace hostbridge

extern "C" {

void showRewardedVideo() { callVoid(VQ_HOST_CLASS_ACTIVITY, "showRewardedVideo"); }

void showInterstitial() { callVoid(VQ_HOST_CLASS_ACTIVITY, "showInterstitial"); }

void shareApp(const char* a, const char* b, const char* c) {
    callWithTexts("shareApp", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                  {textOf(a), textOf(b), textOf(c)});
}

void shareHighscore(int score) {
    vq::jni::MethodInfo info;
    if (!vq::jni::getStaticMethodInfo(info, VQ_HOST_CLASS_ACTIVITY, "shareHighscore", "(I)V")) return;
    info.env->CallStaticVoidMethod(info.classID, info.methodID, static_cast<jint>(score));
    finishCall(info, "shareHighscore");
    reportCall("shareHighscore", {std::to_string(score)});
}

void customMsg(const char* text) { callWithTexts("customMsg", "(Ljava/lang/String;)V", {textOf(text)}); }

void removeSplashScreen() { callVoid(VQ_HOST_CLASS_ACTIVITY, "removeSplashScreen"); }

void checkIfAdsAvailable() { callVoid(VQ_HOST_CLASS_ADS, "checkIfAdsAvailable"); }

void OnRewaredAdFinished(bool finished) {
    vq::sessionLog().host(vq::HostNotice::Rewarded, finished);
    core::EventUtils::dispatchEvent(Events::ON_REWAREDED_AD_FINISHED,
                                    finished ? reinterpret_cast<void*>(1) : nullptr);
}

// The host may send its notices from its advertising thread; the store is a single byte.
void updateAdAvailable(bool available) {
    vq::sessionLog().host(vq::HostNotice::AdsAvailable, available);
    __atomic_store_n(&isAdsAvailable, available, __ATOMIC_RELAXED);
}

void validateVideoAdAvailable(bool available) {
    vq::sessionLog().host(vq::HostNotice::AdsValidate, available);
    __atomic_store_n(&isAdsAvailable, available, __ATOMIC_RELAXED);
}

}  // extern "C"
