// The engine's JNI lookup against a real JVM: what a lookup yields, how it fails, and the
// environment of threads the JVM did not start.
#include <gtest/gtest.h>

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
