// The engine's JNI lookup against a real JVM: what a lookup yields, how it fails, and the
// environment of threads the JVM did not start.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>

#include <string>
#include <thread>
#include <vector>

#include "jvm_fixture.h"
#include "vq/jni.h"
#include "vq/log.h"

namespace {

class JniLookupTest : public jnitest::JniTest {};

TEST_F(JniLookupTest, AFoundMethodGivesTheThreadsEnvTheClassAndTheId) {
    vq::jni::MethodInfo info;
    ASSERT_TRUE(vq::jni::getStaticMethodInfo(info, "com/velquar/game/AppActivity", "customMsg",
                                             "(Ljava/lang/String;)V"));
    EXPECT_EQ(info.env, jnitest::env());
    ASSERT_NE(info.classID, nullptr);
    EXPECT_NE(info.methodID, nullptr);
    jclass expected = jnitest::hostClass("com/velquar/game/AppActivity");
    EXPECT_TRUE(info.env->IsSameObject(info.classID, expected));
    info.env->DeleteLocalRef(expected);
    info.env->DeleteLocalRef(info.classID);
}

// A failed lookup leaves nothing behind: no pending exception (the next JNI call would be a
// checked-JNI warning), no reference, an empty result. On the main thread and on a native one.
TEST_F(JniLookupTest, AMissingClassOrMethodFailsWithNothingLeftBehind) {
    struct Case {
        const char* cls;
        const char* method;
        const char* signature;
    };
    const std::vector<Case> cases = {
        {"com/velquar/game/NoSuchClass", "customMsg", "(Ljava/lang/String;)V"},
        {"com/velquar/game/AppActivity", "noSuchMethod", "()V"},
        {"com/velquar/game/AppActivity", "shareHighscore", "(J)V"},       // wrong signature
        {"com/velquar/game/HostCalls", "count", "()I"},                    // fine, as a control
        {"com/velquar/game/AppActivity", "customMsg", "not a signature"},
        {"", "customMsg", "()V"},
    };
    auto run = [&](JNIEnv* env) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.cls) + "." + c.method + c.signature);
            vq::jni::MethodInfo info;
            const bool control = std::string(c.method) == "count";
            EXPECT_EQ(vq::jni::getStaticMethodInfo(info, c.cls, c.method, c.signature), control);
            EXPECT_FALSE(env->ExceptionCheck());
            if (control) {
                env->DeleteLocalRef(info.classID);
                continue;
            }
            EXPECT_EQ(info.env, nullptr);
            EXPECT_EQ(info.classID, nullptr);
            EXPECT_EQ(info.methodID, nullptr);
        }
        // The environment is still usable: a lookup after the failures works.
        vq::jni::MethodInfo info;
        EXPECT_TRUE(vq::jni::getStaticMethodInfo(info, "com/velquar/game/HostCalls", "count", "()I"));
        if (info.classID) env->DeleteLocalRef(info.classID);
    };
    run(jnitest::env());
    std::thread worker([&] { run(vq::jni::getEnv()); });
    worker.join();
}

TEST_F(JniLookupTest, NullArgumentsFail) {
    vq::jni::MethodInfo info;
    EXPECT_FALSE(vq::jni::getStaticMethodInfo(info, nullptr, "customMsg", "()V"));
    EXPECT_FALSE(vq::jni::getStaticMethodInfo(info, "com/velquar/game/AppActivity", nullptr, "()V"));
    EXPECT_FALSE(vq::jni::getStaticMethodInfo(info, "com/velquar/game/AppActivity", "customMsg", nullptr));
}

// A native thread is attached on its first lookup, keeps one env, and is detached when it ends.
// One call: look up, call with the arguments, clear what it threw, delete the class reference.
// The three outcomes, on the main thread and on a native one; a native thread has no frame that
// frees local references, so a reference left behind by any of the many calls shows up as a
// checked-JNI warning of the fixture.
TEST_F(JniLookupTest, CallStaticVoidReturnsMissesOrThrowsAndLeavesNothingBehind) {
    using vq::jni::CallStatus;
    constexpr int kRounds = 100;
    // failNextHostCall talks to the JVM through the main thread's env, so the worker's one
    // throwing call is armed before it starts.
    auto throwing = [](JNIEnv* env) {
        CallStatus status = CallStatus::Returned;
        EXPECT_FALSE(vq::jni::callStaticVoid(&status, "com/velquar/game/AppActivity",
                                             "showInterstitial", "()V"));
        EXPECT_EQ(status, CallStatus::Threw);
        EXPECT_FALSE(env->ExceptionCheck());
    };
    auto rounds = [&] {
        for (int i = 0; i < kRounds; ++i) {
            CallStatus status = CallStatus::Threw;
            EXPECT_TRUE(vq::jni::callStaticVoid(&status, "com/velquar/game/AppActivity",
                                                "shareHighscore", "(I)V", static_cast<jint>(i)));
            EXPECT_EQ(status, CallStatus::Returned);
            EXPECT_FALSE(vq::jni::callStaticVoid(&status, "com/velquar/game/AppActivity",
                                                 "shareHighscore", "(J)V", static_cast<jlong>(i)));
            EXPECT_EQ(status, CallStatus::NotFound);
            EXPECT_FALSE(vq::jni::callStaticVoid(&status, "com/velquar/game/NoSuchClass", "f", "()V"));
            EXPECT_EQ(status, CallStatus::NotFound);
        }
        // The status is optional.
        EXPECT_TRUE(vq::jni::callStaticVoid(nullptr, "com/velquar/game/AppActivity",
                                            "removeSplashScreen", "()V"));
    };
    for (int i = 0; i < kRounds; ++i) {
        jnitest::failNextHostCall("AppActivity.showInterstitial");
        throwing(jnitest::env());
    }
    rounds();
    jnitest::failNextHostCall("AppActivity.showInterstitial");
    std::thread worker([&] {
        throwing(vq::jni::getEnv());
        rounds();
    });
    worker.join();

    const auto calls = jnitest::hostCalls();
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(kRounds + (kRounds + 1) + 1 + (kRounds + 1)));
    EXPECT_EQ(calls[0].method, "AppActivity.showInterstitial");
    EXPECT_EQ(calls[kRounds].method, "AppActivity.shareHighscore");
    EXPECT_EQ(calls[kRounds].args, (std::vector<std::string>{"0"}));
    EXPECT_EQ(calls[kRounds + 7].args, (std::vector<std::string>{"7"}));
    EXPECT_EQ(calls[2 * kRounds].method, "AppActivity.removeSplashScreen");
}

// A LocalRef deletes what it owns when it goes, once: moved-from guards and released references
// are not deleted (a double delete or a leak on the native thread is a checked-JNI warning).
TEST_F(JniLookupTest, LocalRefDeletesItsReferenceOnce) {
    std::thread worker([] {
        JNIEnv* env = vq::jni::getEnv();
        ASSERT_NE(env, nullptr);
        for (int i = 0; i < 200; ++i) {
            vq::jni::LocalRef<jstring> text(env, vq::jni::newString(env, "x"));
            ASSERT_TRUE(text);
            vq::jni::LocalRef<jstring> moved(std::move(text));
            EXPECT_FALSE(text);
            EXPECT_EQ(vq::jni::toStdString(env, moved.get()), "x");
            vq::jni::LocalRef<jstring> other(env, vq::jni::newString(env, "y"));
            other = std::move(moved);  // "y" goes now, "x" at the end of the round
            EXPECT_EQ(vq::jni::toStdString(env, other.get()), "x");
        }
        vq::jni::LocalRef<jstring> kept(env, vq::jni::newString(env, "kept"));
        jstring raw = kept.release();
        EXPECT_FALSE(kept);
        EXPECT_EQ(vq::jni::toStdString(env, raw), "kept");
        env->DeleteLocalRef(raw);
        vq::jni::LocalRef<jstring> none;
        EXPECT_FALSE(none);
    });
    worker.join();
}

TEST_F(JniLookupTest, ANativeThreadIsAttachedOnceAndDetachedAtExit) {
    jobject javaThread = nullptr;
    JNIEnv* first = nullptr;
    JNIEnv* second = nullptr;
    std::thread worker([&] {
        first = vq::jni::getEnv();
        second = vq::jni::getEnv();
        ASSERT_NE(first, nullptr);
        jclass threadClass = first->FindClass("java/lang/Thread");
        jmethodID current = first->GetStaticMethodID(threadClass, "currentThread", "()Ljava/lang/Thread;");
        jobject self = first->CallStaticObjectMethod(threadClass, current);
        ASSERT_FALSE(vq::jni::clearException(first));
        javaThread = first->NewGlobalRef(self);
        first->DeleteLocalRef(self);
        first->DeleteLocalRef(threadClass);
    });
    worker.join();
    EXPECT_EQ(first, second);
    EXPECT_NE(first, jnitest::env());
    ASSERT_NE(javaThread, nullptr);

    JNIEnv* env = jnitest::env();
    jclass threadClass = env->FindClass("java/lang/Thread");
    jmethodID isAlive = env->GetMethodID(threadClass, "isAlive", "()Z");
    EXPECT_FALSE(env->CallBooleanMethod(javaThread, isAlive));
    EXPECT_FALSE(vq::jni::clearException(env));
    env->DeleteLocalRef(threadClass);
    env->DeleteGlobalRef(javaThread);
}

TEST_F(JniLookupTest, StartingAgainKeepsTheRunningVm) {
    JavaVM* vm = vq::jni::javaVM();
    ASSERT_NE(vm, nullptr);
    EXPECT_TRUE(vq::jni::startJavaVM("", {}));
    EXPECT_EQ(vq::jni::javaVM(), vm);
}

// The JVM took the locale from LC_ALL=C.UTF-8 (see the fixture); numbers must still read and
// print with a decimal point: the numeric locale is the one the process had before the JVM.
TEST_F(JniLookupTest, StartingTheJvmLeavesTheNumericLocaleAlone) {
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(std::strtod("240.5", nullptr), 240.5);
}

// A start on its own thread: a call on another thread while it runs waits until it is done; the
// starting thread itself passes (it calls too), and a second call after it does not wait.
TEST_F(JniLookupTest, ACallMadeWhileAStartRunsWaitsForIt) {
    std::atomic<bool> done{false};
    JNIEnv* startersEnv = nullptr;
    std::thread starter = vq::jni::startInBackground([&] {
        startersEnv = vq::jni::getEnv();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        done = true;
    });
    JNIEnv* env = vq::jni::getEnv();
    EXPECT_TRUE(done) << "the call did not wait for the start";
    EXPECT_EQ(env, jnitest::env());
    starter.join();
    EXPECT_NE(startersEnv, nullptr);
    vq::jni::waitForStart();  // nothing running: at once
    vq::jni::CallStatus status;
    EXPECT_TRUE(vq::jni::callStaticVoid(&status, "com/velquar/game/AppActivity", "customMsg", "(Ljava/lang/String;)V",
                                        nullptr));
}

TEST_F(JniLookupTest, StringsConvertBothWays) {
    JNIEnv* env = jnitest::env();
    for (const std::string text : {"", "plain", "caf\xC3\xA9", "\xF0\x9F\x8D\x89 and \xE2\x82\xAC"}) {
        jstring s = vq::jni::newString(env, text.c_str());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(vq::jni::toStdString(env, s), text);
        env->DeleteLocalRef(s);
    }
    EXPECT_EQ(vq::jni::toStdString(env, nullptr), "");
}

// The watch on checked JNI must be able to fail: a JNI call with an exception pending is
// reported by -Xcheck:jni, and jniWarnings() finds the line.
TEST_F(JniLookupTest, CheckedJniWarningsAreSeen) {
    JNIEnv* env = jnitest::env();
    jclass error = env->FindClass("java/lang/IllegalStateException");
    env->ThrowNew(error, "on purpose");
    jclass again = env->FindClass("java/lang/Object");  // not allowed with an exception pending
    env->ExceptionClear();
    if (again) env->DeleteLocalRef(again);
    env->DeleteLocalRef(error);
    EXPECT_FALSE(jnitest::jniWarnings().empty()) << "JVM output:\n" << jnitest::jvmOutput();
    jnitest::clearJvmOutput();
}

}  // namespace
