// As on Android: the host classes are not visible to the system class loader (here they come
// from a URLClassLoader of their own), so FindClass on a thread the JVM did not start cannot see
// them. The library keeps the loader of the class that loaded it (JNI_OnLoad) and still reaches
// the host from such threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "jvm_fixture.h"
#include "services/HostBridge.h"
#include "vq/jni.h"

namespace {

// new URLClassLoader(new URL[]{ new URL("file:<jar>") }).loadClass("com.velquar.game.AppActivity")
//     .loadLibrary("velquar")
bool loadThroughOwnLoader(JNIEnv* env) {
    jclass urlClass = env->FindClass("java/net/URL");
    jmethodID urlInit = env->GetMethodID(urlClass, "<init>", "(Ljava/lang/String;)V");
    jstring spec = env->NewStringUTF("file:" VQ_HOST_JAR);
    jobject url = env->NewObject(urlClass, urlInit, spec);
    if (vq::jni::clearException(env)) return false;
    jobjectArray urls = env->NewObjectArray(1, urlClass, url);
    jclass loaderClass = env->FindClass("java/net/URLClassLoader");
    jmethodID loaderInit = env->GetMethodID(loaderClass, "<init>", "([Ljava/net/URL;)V");
    jobject loader = env->NewObject(loaderClass, loaderInit, urls);
    if (vq::jni::clearException(env)) return false;
    jmethodID loadClass = env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    jstring name = env->NewStringUTF("com.velquar.game.AppActivity");
    auto activity = static_cast<jclass>(env->CallObjectMethod(loader, loadClass, name));
    if (vq::jni::clearException(env) || !activity) return false;
    jmethodID load = env->GetStaticMethodID(activity, "loadLibrary", "(Ljava/lang/String;)V");
    jstring lib = env->NewStringUTF("velquar");
    env->CallStaticVoidMethod(activity, load, lib);
    bool ok = !vq::jni::clearException(env);
    for (jobject o : {static_cast<jobject>(urlClass), static_cast<jobject>(spec), url,
                      static_cast<jobject>(urls), static_cast<jobject>(loaderClass), loader,
                      static_cast<jobject>(name), static_cast<jobject>(activity),
                      static_cast<jobject>(lib)})
        env->DeleteLocalRef(o);
    return ok;
}

// No class path: the system class loader sees no host class.
const bool registered = jnitest::registerJvm({"", {}, loadThroughOwnLoader});

class ClassLoaderTest : public jnitest::JniTest {};

TEST_F(ClassLoaderTest, ANativeThreadReachesAHostThatOnlyTheKeptLoaderSees) {
    bool systemLoaderSees = true;
    std::thread worker([&] {
        JNIEnv* env = vq::jni::getEnv();
        jclass direct = env->FindClass("com/velquar/game/AppActivity");
        systemLoaderSees = direct != nullptr;
        vq::jni::clearException(env);
        if (direct) env->DeleteLocalRef(direct);
        customMsg("through the kept loader");
        shareHighscore(12);
    });
    worker.join();
    EXPECT_FALSE(systemLoaderSees) << "the set-up is meant to hide the host from FindClass here";
    auto calls = jnitest::hostCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"through the kept loader"}));
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"12"}));
    EXPECT_NE(calls[0].thread, "main");
}

TEST_F(ClassLoaderTest, TheMainThreadToo) {
    showRewardedVideo();
    checkIfAdsAvailable();
    auto calls = jnitest::hostCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "AppActivity.showRewardedVideo");
    EXPECT_EQ(calls[1].method, "AppodealCallbacks.checkIfAdsAvailable");
}

}  // namespace
