// A real JVM for the JNI suites, one per test process: started in the process with -Xcheck:jni,
// the host jar on its class path, and the game library loaded by Java itself
// (AppActivity.loadLibrary -> System.loadLibrary("velquar")), so that JNI_OnLoad runs in the very
// copy of libvelquar.so this program links. Everything the JVM prints is kept; every test fails on
// a line of checked JNI ("WARNING in native method", local-reference overflow).
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <functional>
#include <string>
#include <vector>

namespace jnitest {

// How a suite sets up its JVM.
struct JvmSetup {
    std::string classpath;               // -Djava.class.path
    std::vector<std::string> extra;      // more options
    // Loads the game library from Java: through AppActivity of the class path (the default), or
    // by a custom step (e.g. through a class loader of its own).
    std::function<bool(JNIEnv*)> loadLibrary;
};

// Registers the JVM environment for this test program; call from a static initialiser.
bool registerJvm(JvmSetup setup);

// The JNIEnv of the main thread (the one that started the JVM).
JNIEnv* env();

// The JVM's output since the last clear, and the checked-JNI complaints in it.
std::string jvmOutput();
std::vector<std::string> jniWarnings();
void clearJvmOutput();

// Loads a host class through the class loader the game library uses.
jclass hostClass(const char* path);

// One recorded host call (com.velquar.game.HostCalls).
struct HostCall {
    std::string method;
    std::vector<std::string> args;  // "<null>" for a Java null
    std::vector<int> argLengths;    // UTF-16 lengths
    std::string thread;
    bool threadAlive = false;
};
std::vector<HostCall> hostCalls();
void clearHostCalls();
void failNextHostCall(const char* method);

// Calls a static Java method "(Z)V" / "(Ljava/lang/String;)V" of a host class.
void callStaticBool(const char* cls, const char* method, jboolean value);
void callStaticText(const char* cls, const char* method, const char* text);

// Base fixture: host calls and JVM output cleared before each test; after it, no pending
// exception on the main thread and no checked-JNI warning.
class JniTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace jnitest
