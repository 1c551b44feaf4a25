/*
 * Starts one JVM for the whole test program from a global Google Test environment and gives the
 * suites the helpers that talk to it. The environment's SetUp fills gEnv and gHostCalls, and the
 * helpers that read or reset the recorded host calls go through both, so they need that start to
 * have succeeded and must run on the main thread. What the JVM prints is collected under a lock in
 * one string, which jniWarnings later splits into lines. JniTest ties the two together: it empties
 * the call record and the output before a test, and turns what is left in the output afterwards
 * into failures.
 */
#include "jvm_fixture.h"

#include <cstdlib>
#include <mutex>

#include "driver/jvm_host.h"
#include "vq/jni.h"

namespace jnitest {
namespace {

// Never destroyed: the JVM's own threads may still print while the process ends.
std::mutex& gOutputMutex = *new std::mutex;
std::string& gOutput = *new std::string;
// Set by JvmEnvironment::SetUp. A JNIEnv belongs to one thread, so a helper that uses this one
// must not be called from a worker.
JNIEnv* gEnv = nullptr;
jclass gHostCalls = nullptr;  // global reference

class JvmEnvironment : public ::testing::Environment {
public:
    explicit JvmEnvironment(JvmSetup setup) : setup_(std::move(setup)) {}

    // LC_ALL has to be in place before the JVM starts; the last argument 0 keeps a value that is
    // already set. A failed ASSERT leaves this method early, with gEnv or gHostCalls still null.
    void SetUp() override {
        // A user with a language set: the JVM takes its locale from the environment.
        ::setenv("LC_ALL", "C.UTF-8", 0);
        // The programs' own start-up: the library folder of the copy this program links, the host's
        // loadLibrary unless the suite loads the library its own way.
        driver::JvmHostSetup host;
        host.classPath = setup_.classpath;
        host.options = {"-Xcheck:jni", "-Xss2m"};
        host.options.insert(host.options.end(), setup_.extra.begin(), setup_.extra.end());
        // The lock is needed because the JVM's threads can print while a test reads or clears the
        // text.
        host.output = [](const std::string& text) {
            std::lock_guard<std::mutex> lock(gOutputMutex);
            gOutput += text;
        };
        // An empty function leaves host.loadLibrary untouched. The lambda captures this, which
        // Google Test keeps alive as the owner of the environment.
        if (setup_.loadLibrary) {
            host.loadLibrary = [this](JNIEnv* env, std::string& whyNot) {
                if (setup_.loadLibrary(env)) return true;
                whyNot = "the suite's own step did not load the game library";
                return false;
            };
        }
        std::string why;
        ASSERT_TRUE(driver::startJvmHost(host, why)) << why;
        gEnv = vq::jni::getEnv();
        ASSERT_NE(gEnv, nullptr);
        jclass calls = hostClass("com/velquar/game/HostCalls");
        ASSERT_NE(calls, nullptr) << "no HostCalls class";
        // The class is kept for the whole run, so it needs a global reference; the local one is
        // dropped at once.
        gHostCalls = static_cast<jclass>(gEnv->NewGlobalRef(calls));
        gEnv->DeleteLocalRef(calls);
    }

private:
    JvmSetup setup_;
};

jmethodID hostCallsMethod(const char* name, const char* sig) {
    jmethodID id = gEnv->GetStaticMethodID(gHostCalls, name, sig);
    EXPECT_NE(id, nullptr) << "HostCalls." << name;
    return id;
}

// Checked JNI wants every call that can throw to be followed by an exception check.
void expectNoException(const char* what) {
    EXPECT_FALSE(vq::jni::clearException(gEnv)) << what << " threw";
}

// Reads one string from the recorder. withJ picks the two-index signature; without it j is
// ignored, and callers pass 0. A Java null comes back as "<null>", which keeps it apart from an
// empty string.
std::string callText(const char* name, jint i, jint j, bool withJ) {
    jmethodID id = hostCallsMethod(name, withJ ? "(II)Ljava/lang/String;" : "(I)Ljava/lang/String;");
    auto s = static_cast<jstring>(withJ ? gEnv->CallStaticObjectMethod(gHostCalls, id, i, j)
                                        : gEnv->CallStaticObjectMethod(gHostCalls, id, i));
    expectNoException(name);
    if (!s) return "<null>";
    std::string text = vq::jni::toStdString(gEnv, s);
    // The main thread has no Java frame that would free this reference, and hostCalls comes here
    // several times per recorded call.
    gEnv->DeleteLocalRef(s);
    return text;
}

}  // namespace

// The result is always true: it only lets a suite register from the initialiser of a
// namespace-scope constant, before main runs the tests.
bool registerJvm(JvmSetup setup) {
    ::testing::AddGlobalTestEnvironment(new JvmEnvironment(std::move(setup)));
    return true;
}

JNIEnv* env() { return gEnv; }

std::string jvmOutput() {
    std::lock_guard<std::mutex> lock(gOutputMutex);
    return gOutput;
}

// Works on a copy, so the lock is not held during the scan. A last line without a newline counts
// too: for "ab\nc" the first line ends at 2 and start becomes 3, then end falls back to the size 4
// and start becomes 5, which ends the loop.
std::vector<std::string> jniWarnings() {
    std::vector<std::string> found;
    const std::string out = jvmOutput();
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        if (line.find("WARNING in native method") != std::string::npos ||
            line.find("WARNING: JNI local refs") != std::string::npos)
            found.push_back(line);
        start = end + 1;
    }
    return found;
}

void clearJvmOutput() {
    std::lock_guard<std::mutex> lock(gOutputMutex);
    gOutput.clear();
}

jclass hostClass(const char* path) { return vq::jni::findClass(gEnv, path); }

// Rebuilds the record index by index, with an exception check after each Java call. The count is
// read once, so a call recorded during the loop is not picked up.
std::vector<HostCall> hostCalls() {
    std::vector<HostCall> calls;
    jint n = gEnv->CallStaticIntMethod(gHostCalls, hostCallsMethod("count", "()I"));
    expectNoException("count");
    for (jint i = 0; i < n; ++i) {
        HostCall call;
        call.method = callText("method", i, 0, false);
        jint argc = gEnv->CallStaticIntMethod(gHostCalls, hostCallsMethod("argCount", "(I)I"), i);
        expectNoException("argCount");
        for (jint j = 0; j < argc; ++j) {
            // Both vectors grow together, so args[j] and argLengths[j] describe the same argument.
            call.args.push_back(callText("arg", i, j, true));
            call.argLengths.push_back(
                gEnv->CallStaticIntMethod(gHostCalls, hostCallsMethod("argLength", "(II)I"), i, j));
            expectNoException("argLength");
        }
        call.thread = callText("threadName", i, 0, false);
        call.threadAlive =
            gEnv->CallStaticBooleanMethod(gHostCalls, hostCallsMethod("threadAlive", "(I)Z"), i);
        expectNoException("threadAlive");
        calls.push_back(std::move(call));
    }
    return calls;
}

void clearHostCalls() {
    gEnv->CallStaticVoidMethod(gHostCalls, hostCallsMethod("clear", "()V"));
    expectNoException("clear");
}

void failNextHostCall(const char* method) {
    jstring name = gEnv->NewStringUTF(method);
    gEnv->CallStaticVoidMethod(gHostCalls, hostCallsMethod("failNext", "(Ljava/lang/String;)V"), name);
    expectNoException("failNext");
    gEnv->DeleteLocalRef(name);
}

// Uses the env that the lookup returned instead of gEnv. The class in info is a local reference
// which the caller has to delete.
void callStaticBool(const char* cls, const char* method, jboolean value) {
    vq::jni::MethodInfo info;
    ASSERT_TRUE(vq::jni::getStaticMethodInfo(info, cls, method, "(Z)V")) << cls << "." << method;
    info.env->CallStaticVoidMethod(info.classID, info.methodID, value);
    EXPECT_FALSE(vq::jni::clearException(info.env)) << method << " threw";
    info.env->DeleteLocalRef(info.classID);
}

void callStaticText(const char* cls, const char* method, const char* text) {
    vq::jni::MethodInfo info;
    ASSERT_TRUE(vq::jni::getStaticMethodInfo(info, cls, method, "(Ljava/lang/String;)V"))
        << cls << "." << method;
    // A null text is passed on as a Java null, while "" becomes an empty Java string.
    jstring s = text ? vq::jni::newString(info.env, text) : nullptr;
    info.env->CallStaticVoidMethod(info.classID, info.methodID, s);
    EXPECT_FALSE(vq::jni::clearException(info.env)) << method << " threw";
    if (s) info.env->DeleteLocalRef(s);
    info.env->DeleteLocalRef(info.classID);
}

void JniTest::SetUp() {
    ASSERT_NE(gEnv, nullptr);
    clearHostCalls();
    // Cleared last, so that output caused by clearHostCalls itself is not charged to the test.
    clearJvmOutput();
}

void JniTest::TearDown() {
    // The pending exception is reported first and then cleared, so it does not carry over into the
    // next test.
    EXPECT_FALSE(gEnv->ExceptionCheck()) << "a Java exception is pending on the main thread";
    vq::jni::clearException(gEnv);
    for (const auto& line : jniWarnings()) ADD_FAILURE() << "checked JNI: " << line;
}

}  // namespace jnitest
