// A JVM in the process with a Java host on its class path, which loads libvelquar.so itself
// (AppActivity.loadLibrary -> System.loadLibrary("velquar")), as the phone's host does: JNI_OnLoad
// runs and the game's native methods bind to the host classes, in the very copy of the library
// this program runs. velquar-sim, the desktop program and the JNI test suites start their JVM here.
#pragma once

#include <jni.h>

#include <functional>
#include <string>
#include <vector>

namespace driver {

struct JvmHostSetup {
    std::string classPath;
    // Options besides -Djava.library.path, which names the folder of libvelquar.so.
    std::vector<std::string> options;
    // What the JVM prints (its warnings, its crash reports). Null: dropped.
    std::function<void(const std::string& text)> output;
    // Loads the game library from Java; false with the reason. Null: loadGameLibrary.
    std::function<bool(JNIEnv* env, std::string& whyNot)> loadLibrary;
};

// Starts the JVM and has it load the game library. False with the reason: no JDK or no jar (the
// engine's log says more), or the library did not load. One JVM per process, for good.
bool startJvmHost(const JvmHostSetup& setup, std::string& whyNot);

// The host's own step: AppActivity.loadLibrary("velquar"). False with the reason.
bool loadGameLibrary(JNIEnv* env, std::string& whyNot);

// The folder libvelquar.so was loaded from ("" if unknown).
std::string libraryDirectory();

}  // namespace driver
