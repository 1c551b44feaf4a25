// A host that lacks classes and methods: every wrapper whose method cannot be found does nothing,
// leaves no exception behind and reports nothing; the methods that are there still work.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jvm_fixture.h"
#include "services/HostBridge.h"
#include "vq/jni.h"

namespace {

// The constant exists for its initialiser, which registers the JVM before main. The null third
// member is an empty function, so the library is loaded by the default step.
const bool registered = jnitest::registerJvm({VQ_PARTIAL_HOST_JAR, {}, nullptr});

// Records the name of each host call that the bridge reports through its hook, so a test can
// compare what was reported with what reached Java.
class MissingHostTest : public jnitest::JniTest {
protected:
    void SetUp() override {
        JniTest::SetUp();
        hostbridge::setHostCallHook([this](const char* method, const std::vector<std::string>&) {
            // The hook can run on a worker thread, as in OnANativeThreadToo.
            std::lock_guard<std::mutex> lock(mutex);
            reported.push_back(method);
        });
    }
    void TearDown() override {
        // The hook captures this, so it has to go before the fixture is destroyed.
        hostbridge::setHostCallHook({});
        JniTest::TearDown();
    }
    std::mutex mutex;
    std::vector<std::string> reported;
};

// The lambdas bring wrappers with different parameters to one callable type; the label names the
// entry in a failure's trace.
const std::vector<std::pair<const char*, std::function<void()>>> kMissing = {
    {"showRewardedVideo", [] { showRewardedVideo(); }},
    {"showInterstitial", [] { showInterstitial(); }},
    {"removeSplashScreen", [] { removeSplashScreen(); }},
    {"shareApp", [] { shareApp("a", "b", "c"); }},
    {"shareHighscore (only a long version exists)", [] { shareHighscore(5); }},
    {"checkIfAdsAvailable (no AppodealCallbacks)", [] { checkIfAdsAvailable(); }},
};

TEST_F(MissingHostTest, AWrapperWhoseHostMethodIsMissingDoesNothing) {
    for (const auto& [label, call] : kMissing) {
        SCOPED_TRACE(label);
        call();
        EXPECT_FALSE(jnitest::env()->ExceptionCheck());
        // Checked after each entry, so a failure is traced to the wrapper that caused it.
        EXPECT_TRUE(jnitest::hostCalls().empty());
        EXPECT_TRUE(reported.empty());
    }
    // The environment is untouched by the failures: a method that exists is still reached.
    customMsg("still here");
    auto calls = jnitest::hostCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"still here"}));
    // The hook does fire for a method that exists, which shows that the empty list in the loop was
    // not due to a dead hook.
    EXPECT_EQ(reported, (std::vector<std::string>{"customMsg"}));
}

// Every Java string made by this thread, counted through a copy of the JNI function table.
std::atomic<int> gStringsMade{0};
jstring (JNICALL* gNewStringUTF)(JNIEnv*, const char*) = nullptr;

// The method is looked up first: when it is missing, no text is made into a Java string.
TEST_F(MissingHostTest, AMissingMethodIsLookedUpBeforeAnyTextBecomesAJavaString) {
    std::thread worker([] {
        JNIEnv* env = vq::jni::getEnv();
        ASSERT_NE(env, nullptr);
        const JNINativeInterface_* real = env->functions;
        JNINativeInterface_ counting = *real;
        gNewStringUTF = real->NewStringUTF;
        counting.NewStringUTF = [](JNIEnv* e, const char* text) {
            ++gStringsMade;
            return gNewStringUTF(e, text);
        };
        env->functions = &counting;
        // What the lookup alone makes (a class loader is asked by name).
        vq::jni::MethodInfo info;
        const bool found = vq::jni::getStaticMethodInfo(
            info, VQ_HOST_CLASS_ACTIVITY, "shareApp",
            "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
        const int byTheLookup = gStringsMade.exchange(0);
        shareApp("a", "b", "c");  // missing in this host
        const int byTheCall = gStringsMade.load();
        customMsg("there");  // present
        env->functions = real;
        EXPECT_FALSE(found);
        EXPECT_EQ(byTheCall, byTheLookup);
    });
    worker.join();
    EXPECT_EQ(reported, (std::vector<std::string>{"customMsg"}));
}

TEST_F(MissingHostTest, OnANativeThreadToo) {
    std::thread worker([] {
        for (const auto& entry : kMissing) entry.second();
        // One check after the whole loop, made on the worker's own env, since pending exceptions
        // belong to a thread.
        EXPECT_FALSE(vq::jni::getEnv()->ExceptionCheck());
        customMsg("from the worker");
    });
    // Joining first means the worker's writes to reported are complete before they are read here
    // without the lock.
    worker.join();
    auto calls = jnitest::hostCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "AppActivity.customMsg");
    EXPECT_EQ(reported, (std::vector<std::string>{"customMsg"}));
}

}  // namespace
