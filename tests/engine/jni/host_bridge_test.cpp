// The host bridge through real JNI, both ways: the wrappers reach the Java host's static methods
// with their arguments, and the host's native methods reach the game.
#include <gtest/gtest.h>
#include <pthread.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Events.h"
#include "jvm_fixture.h"
#include "services/CrashHandlerSetup.h"
#include "services/HostBridge.h"
#include "temp_dir.h"
#include "vq/director.h"
#include "vq/event.h"
#include "vq/jni.h"
#include "vq/log.h"

// Drives the bridge from both ends. Outgoing calls are compared with two records, the list kept by
// the Java host and the one filled by the bridge's own hook, and the two must agree on arguments
// even where text was repaired. Incoming calls enter through the host's native methods and are
// judged by the event they post, the global flag they set or the crash directory they install.
// Both records outlast a single call, so tests that loop over cases empty them between cases.
extern "C" JNIEXPORT void JNICALL Java_com_velquar_game_AppActivity_nativeOnRewaredAdFinished(JNIEnv*, jclass, jboolean);
// Declared here so that a test can call it without Java in between and pass a raw byte such as 2,
// which is neither JNI_TRUE nor JNI_FALSE.
extern "C" JNIEXPORT void JNICALL Java_com_velquar_game_AppodealCallbacks_nativeUpdateAdAvailable(JNIEnv*, jclass, jboolean);

namespace {

constexpr const char* kActivity = "com/velquar/game/AppActivity";
constexpr const char* kAds = "com/velquar/game/AppodealCallbacks";

// What the bridge reported through its hook, from any thread.
struct HookCalls {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;

    // The hook keeps a pointer to this object, so it has to be cleared before the object goes; the
    // fixture does that in TearDown.
    void install() {
        hostbridge::setHostCallHook([this](const char* method, const std::vector<std::string>& args) {
            std::lock_guard<std::mutex> lock(mutex);
            calls.emplace_back(method, args);
        });
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> take() {
        std::lock_guard<std::mutex> lock(mutex);
        // Hands over the list and leaves an empty one in a single step under the lock, so a call
        // reported meanwhile lands in the next take() and is neither lost nor seen twice.
        return std::exchange(calls, {});
    }
};

class HostBridgeTest : public jnitest::JniTest {
protected:
    void SetUp() override {
        JniTest::SetUp();
        hook.install();
        // Collected for the test that counts the lines logged about Java exceptions.
        vq::setLogHook([this](const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override {
        // Both hooks point into this fixture, so they are cleared while hook and logLines still
        // exist.
        hostbridge::setHostCallHook({});
        vq::setLogHook({});
        JniTest::TearDown();
    }
    HookCalls hook;
    std::vector<std::string> logLines;
};

TEST_F(HostBridgeTest, EachWrapperCallsItsHostMethodWithItsArguments) {
    struct Case {
        const char* label;
        std::function<void()> call;
        std::string javaMethod;  // as the host records it
        std::string hookMethod;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"showRewardedVideo", [] { showRewardedVideo(); }, "AppActivity.showRewardedVideo", "showRewardedVideo", {}},
        {"showInterstitial", [] { showInterstitial(); }, "AppActivity.showInterstitial", "showInterstitial", {}},
        {"removeSplashScreen", [] { removeSplashScreen(); }, "AppActivity.removeSplashScreen", "removeSplashScreen", {}},
        {"checkIfAdsAvailable", [] { checkIfAdsAvailable(); }, "AppodealCallbacks.checkIfAdsAvailable", "checkIfAdsAvailable", {}},
        {"shareApp", [] { shareApp("first", "second text", "third, last"); }, "AppActivity.shareApp", "shareApp",
         {"first", "second text", "third, last"}},
        {"shareApp empty", [] { shareApp("", "b", ""); }, "AppActivity.shareApp", "shareApp", {"", "b", ""}},
        {"shareHighscore 0", [] { shareHighscore(0); }, "AppActivity.shareHighscore", "shareHighscore", {"0"}},
        {"shareHighscore negative", [] { shareHighscore(-42); }, "AppActivity.shareHighscore", "shareHighscore", {"-42"}},
        {"shareHighscore max", [] { shareHighscore(INT_MAX); }, "AppActivity.shareHighscore", "shareHighscore", {"2147483647"}},
        {"shareHighscore min", [] { shareHighscore(INT_MIN); }, "AppActivity.shareHighscore", "shareHighscore", {"-2147483648"}},
        {"customMsg", [] { customMsg("onConnectionStatusChanged: 1000"); }, "AppActivity.customMsg", "customMsg",
         {"onConnectionStatusChanged: 1000"}},
    };
    // For every case the host's record and the hook's must each hold exactly one entry. The names
    // differ in form: the host records the class too, as in "AppActivity.shareApp", while the hook
    // gives the bare method. Numbers are compared as decimal text, so INT_MIN arrives as
    // "-2147483648".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        jnitest::clearHostCalls();
        c.call();
        auto calls = jnitest::hostCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, c.javaMethod);
        EXPECT_EQ(calls[0].args, c.args);
        EXPECT_EQ(calls[0].thread, "main");
        auto reported = hook.take();
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].first, c.hookMethod);
        EXPECT_EQ(reported[0].second, c.args);
    }
}

TEST_F(HostBridgeTest, CallsArriveInTheOrderMade) {
    shareApp("a", "b", "c");
    shareHighscore(7);
    showRewardedVideo();
    auto calls = jnitest::hostCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].method, "AppActivity.shareApp");
    EXPECT_EQ(calls[1].method, "AppActivity.shareHighscore");
    EXPECT_EQ(calls[2].method, "AppActivity.showRewardedVideo");
}

// While the host starts (the desktop's JVM), calls from any thread return at once and reach it
// only when released: all of them, with their arguments, in the order made, on the releasing
// thread. A call made while the release runs (here by the hook, in the middle of it) comes after
// the held ones; once released, calls go straight to the host again.
TEST_F(HostBridgeTest, CallsHeldWhileTheHostStartsReachItInTheOrderMadeWhenReleased) {
    hostbridge::holdCalls();
    removeSplashScreen();
    std::thread plugin([] { customMsg("signed in"); });
    // Joined before the next call so that the order across the two threads is fixed: "signed in"
    // is always second.
    plugin.join();
    {
        std::string text = "shared";
        shareApp(text.c_str(), "b", "c");
        text = "changed";  // the call keeps its own copy
    }
    shareHighscore(41);
    // Neither record may have moved yet: the hook, like the host, hears of a held call at its
    // release and not when it is made.
    EXPECT_TRUE(jnitest::hostCalls().empty()) << "a held call reached the host";
    EXPECT_TRUE(hook.take().empty());

    bool lateMade = false;
    // This hook calls back into the bridge from inside the release, so releasing must cope with
    // re-entry on its own thread. It fires at customMsg, the second of four held calls;
    // showRewardedVideo then has to queue behind shareApp and shareHighscore and arrive fifth.
    hostbridge::setHostCallHook([&](const char* method, const std::vector<std::string>&) {
        if (std::string(method) == "customMsg" && !lateMade) {
            lateMade = true;
            showRewardedVideo();
        }
    });
    std::thread starter([] {
        // The name is how the record below shows which thread made the calls. Linux allows 15
        // characters plus the terminator, and this one has exactly 15; a longer name would be
        // refused and the thread check would fail.
        pthread_setname_np(pthread_self(), "vq-test-starter");
        hostbridge::releaseHeldCalls();
    });
    starter.join();
    // Replaces the temporary hook, which refers to the local lateMade, before that variable goes
    // out of scope. The released calls went to that hook, so the take() at the end finds just the
    // one direct call.
    hook.install();

    const auto calls = jnitest::hostCalls();
    ASSERT_EQ(calls.size(), 5u);
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"AppActivity.removeSplashScreen", {}},
        {"AppActivity.customMsg", {"signed in"}},
        {"AppActivity.shareApp", {"shared", "b", "c"}},
        {"AppActivity.shareHighscore", {"41"}},
        {"AppActivity.showRewardedVideo", {}},
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].method, expected[i].first);
        EXPECT_EQ(calls[i].args, expected[i].second);
        EXPECT_EQ(calls[i].thread, "vq-test-starter");
    }

    jnitest::clearHostCalls();
    removeSplashScreen();
    const auto after = jnitest::hostCalls();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].thread, "main");
    EXPECT_EQ(hook.take().size(), 1u);
}

// Broken text is repaired before NewStringUTF (which would abort the app under Android's checked
// JNI); what reaches Java is what the hook reports.
TEST_F(HostBridgeTest, TextIsRepairedToValidUtf8BeforeItReachesTheJvm) {
    struct Case {
        const char* label;
        std::string sent;
        std::string received;  // as UTF-8
        // Length as Java's String counts it, in UTF-16 units: the four-byte character takes two,
        // so with " go" the total is 2 + 3 = 5. This shows that the JVM got one real character and
        // not its separate bytes.
        int utf16Length;
    };
    // U+FFFD (EF BF BD) stands in for broken input, and how many appear depends on the fault. E2
    // 82 is a correct start cut short and becomes one, giving 3 + 1 = 4 units after "abc". In C0
    // 80, ED A0 80 and F4 90 80 80 the second byte can never follow the first, so every byte is
    // replaced by itself: two, three and four marks.
    const std::vector<Case> cases = {
        {"ascii", "plain", "plain", 5},
        {"two-byte", "caf\xC3\xA9", "caf\xC3\xA9", 4},
        {"four-byte becomes a surrogate pair", "\xF0\x9F\x8D\x89 go", "\xF0\x9F\x8D\x89 go", 5},
        {"stray byte", "bad\xFF!", "bad\xEF\xBF\xBD!", 5},
        {"truncated sequence", "abc\xE2\x82", "abc\xEF\xBF\xBD", 4},
        {"overlong zero", "a\xC0\x80z", "a\xEF\xBF\xBD\xEF\xBF\xBDz", 4},
        {"encoded surrogate", "\xED\xA0\x80x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx", 4},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        jnitest::clearHostCalls();
        customMsg(c.sent.c_str());
        // The same text goes in the first and last place, with a plain argument between them, to
        // show that each argument is repaired separately.
        shareApp(c.sent.c_str(), "-", c.sent.c_str());
        auto calls = jnitest::hostCalls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].args, (std::vector<std::string>{c.received}));
        EXPECT_EQ(calls[0].argLengths, (std::vector<int>{c.utf16Length}));
        EXPECT_EQ(calls[1].args, (std::vector<std::string>{c.received, "-", c.received}));
        auto reported = hook.take();
        ASSERT_EQ(reported.size(), 2u);
        EXPECT_EQ(reported[0].second, (std::vector<std::string>{c.received}));
    }
}

// A null pointer must not drop the call or shift its neighbours: "b" stays in the middle position.
TEST_F(HostBridgeTest, NullTextArrivesAsEmpty) {
    customMsg(nullptr);
    shareApp(nullptr, "b", nullptr);
    auto calls = jnitest::hostCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{""}));
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"", "b", ""}));
}

// The game-services listener calls customMsg on the plug-in's thread, which the JVM did not start.
TEST_F(HostBridgeTest, CustomMsgFromANativeThreadReachesTheHostAndTheThreadIsDetachedAtExit) {
    std::thread worker([] {
        pthread_setname_np(pthread_self(), "vq-test-worker");
        customMsg("from a worker");
        customMsg("and again");
    });
    // The thread has to be over before the record is read, since the check is that the JVM no
    // longer counts it as alive. A thread that ended while still attached would go on being
    // listed.
    worker.join();
    auto calls = jnitest::hostCalls();
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.method, "AppActivity.customMsg");
        EXPECT_EQ(call.thread, "vq-test-worker");
        EXPECT_FALSE(call.threadAlive) << "the thread was not detached when it ended";
    }
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"from a worker"}));
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"and again"}));
    EXPECT_EQ(hook.take().size(), 2u);
}

// Eight threads with 25 calls each must leave 200 entries, so neither attaching threads side by
// side nor recording their calls may lose one.
TEST_F(HostBridgeTest, ManyThreadsAtOnceAllReachTheHost) {
    constexpr int kThreads = 8, kCalls = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < kCalls; ++i) customMsg("busy");
        });
    for (auto& t : threads) t.join();
    auto calls = jnitest::hostCalls();
    EXPECT_EQ(calls.size(), static_cast<std::size_t>(kThreads * kCalls));
    for (const auto& call : calls) EXPECT_FALSE(call.threadAlive);
}

// A Java exception thrown by the host must not stay pending: on a native thread the next JNI
// call would run with it, on a Java thread it would escape into the host.
TEST_F(HostBridgeTest, AHostMethodThatThrowsLeavesNoExceptionPending) {
    // The failure is armed for one call: the first shareHighscore throws and the second must go
    // through. The throwing call is still recorded, which is why the calls that worked are at
    // indexes 1 and 3 of four.
    jnitest::failNextHostCall("AppActivity.shareHighscore");
    shareHighscore(3);
    EXPECT_FALSE(jnitest::env()->ExceptionCheck());
    shareHighscore(4);

    jnitest::failNextHostCall("AppActivity.customMsg");
    std::thread caller([] {
        customMsg("throws");
        customMsg("still works");
        // A pending exception belongs to one thread, so it is checked here, on the thread that
        // made the calls, and not after the join.
        EXPECT_FALSE(vq::jni::getEnv()->ExceptionCheck());
    });
    caller.join();

    auto calls = jnitest::hostCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"4"}));
    EXPECT_EQ(calls[3].args, (std::vector<std::string>{"still works"}));
    int threw = 0;
    // Adds 1 for a matching line and 0 otherwise; two throws must give two lines, one from each
    // thread.
    for (const auto& line : logLines) threw += line.find("threw an exception") != std::string::npos;
    EXPECT_EQ(threw, 2);
}

// --- Incoming ---

class RewardedVideoTest : public HostBridgeTest {
protected:
    void SetUp() override {
        HostBridgeTest::SetUp();
        // The user data is stored as it comes and never dereferenced, because the pointer's value
        // is itself the result: null for false, 1 for true.
        listener = vq::EventListenerCustom::create(Events::ON_REWAREDED_AD_FINISHED,
                                                   [this](vq::EventCustom* e) { received.push_back(e->userData()); });
        vq::Director::instance().eventDispatcher().addListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override {
        // Removed before the base class cleans up, as the callback writes into this fixture's
        // received list and the dispatcher outlives the test.
        vq::Director::instance().eventDispatcher().removeListener(listener);
        HostBridgeTest::TearDown();
    }
    vq::EventListenerCustom* listener = nullptr;
    std::vector<void*> received;
};

TEST_F(RewardedVideoTest, TheResultIsPostedWithTheFlagAsThePointerValue) {
    jnitest::callStaticBool(kActivity, "nativeOnRewaredAdFinished", JNI_FALSE);
    jnitest::callStaticBool(kActivity, "nativeOnRewaredAdFinished", JNI_TRUE);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], nullptr);
    EXPECT_EQ(received[1], reinterpret_cast<void*>(1));
}

TEST_F(RewardedVideoTest, AnyNonZeroBooleanByteCountsAsTrue) {
    for (int byte : {2, 0x7F, 0xFF}) {
        // Called directly to control the exact byte. The value has to be reduced to 1 before it
        // becomes a pointer; passed on unchanged, 0x7F would arrive as the pointer 0x7F and fail
        // the comparison.
        Java_com_velquar_game_AppActivity_nativeOnRewaredAdFinished(jnitest::env(), nullptr,
                                                                    static_cast<jboolean>(byte));
    }
    ASSERT_EQ(received.size(), 3u);
    for (void* p : received) EXPECT_EQ(p, reinterpret_cast<void*>(1));
}

TEST_F(HostBridgeTest, AdAvailabilityFollowsTheHostsLastNotice) {
    struct Step {
        const char* method;
        jboolean value;
    };
    struct Case {
        std::vector<Step> steps;
        bool expected;
    };
    // Both notices write the same flag and the later one wins, whichever method brings it: update
    // true then validate false ends false, and the reverse order of methods behaves alike.
    const std::vector<Case> cases = {
        {{}, false},
        {{{"nativeUpdateAdAvailable", JNI_TRUE}}, true},
        {{{"nativeValidateAdAvailable", JNI_TRUE}}, true},
        {{{"nativeUpdateAdAvailable", JNI_TRUE}, {"nativeValidateAdAvailable", JNI_FALSE}}, false},
        {{{"nativeValidateAdAvailable", JNI_TRUE}, {"nativeUpdateAdAvailable", JNI_FALSE}}, false},
        {{{"nativeUpdateAdAvailable", JNI_FALSE}, {"nativeValidateAdAvailable", JNI_TRUE}}, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        // The flag is global, so it is put back before each case; the case without steps would
        // otherwise see the result of an earlier test.
        isAdsAvailable = false;
        for (const auto& step : cases[i].steps) jnitest::callStaticBool(kAds, step.method, step.value);
        EXPECT_EQ(isAdsAvailable, cases[i].expected);
    }
    // The last case left the flag true, so it is cleared first; otherwise the check of byte 2
    // would pass without the call doing anything.
    isAdsAvailable = false;
    Java_com_velquar_game_AppodealCallbacks_nativeUpdateAdAvailable(jnitest::env(), nullptr, 2);
    EXPECT_TRUE(isAdsAvailable);
    isAdsAvailable = false;
}

TEST_F(HostBridgeTest, SetUpBreakpadInstallsTheHandlerForTheHostsDirectory) {
    const testsupport::TempDir tmp("velquar-dumps");
    ASSERT_FALSE(tmp.path().empty());
    // The name holds a two-byte character and one beyond U+FFFF. JNI's own modified UTF-8 writes
    // the latter as two three-byte surrogates, so the comparison at the end passes only if the
    // path is converted to standard UTF-8.
    const std::string dir = tmp.file("\xC3\xBC-\xF0\x9F\x8D\x89");
    // The directory is kept outside the fixture, so this start value holds only while nothing
    // earlier in the process has installed a handler.
    EXPECT_EQ(crashDumpDirectory(), "");
    jnitest::callStaticText(kActivity, "setUpBreakpad", static_cast<const char*>(nullptr));
    EXPECT_EQ(crashDumpDirectory(), "") << "a null directory installs nothing";
    jnitest::callStaticText(kActivity, "setUpBreakpad", dir.c_str());
    EXPECT_EQ(crashDumpDirectory(), dir) << "the directory arrives as the host's text, in UTF-8";
}

}  // namespace
