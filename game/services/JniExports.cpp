// The native methods of the host classes (package com.velquar.game) and JNI_OnLoad. The JVM finds
// them by these names in libvelquar.so once the host has called System.loadLibrary("velquar").
// The host may call them from any thread: the notices reach the game on its own thread
// (HostBridge.h).
#include <jni.h>

#include <string>

#include "services/CrashHandlerSetup.h"
#include "services/HostBridge.h"
#include "vq/jni.h"

extern "C" {

// Keeps the VM and the host's class loader, so that lookups from threads the JVM did not start
// still find the host classes.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    return vq::jni::onLoad(vm, VQ_HOST_CLASS_ACTIVITY);
}

// Any non-zero byte counts as true.
JNIEXPORT void JNICALL Java_com_velquar_game_AppActivity_nativeOnRewaredAdFinished(JNIEnv*, jclass,
                                                                                   jboolean finished) {
    OnRewaredAdFinished(finished != 0);
}

JNIEXPORT void JNICALL Java_com_velquar_game_AppodealCallbacks_nativeUpdateAdAvailable(JNIEnv*, jclass,
                                                                                      jboolean available) {
    updateAdAvailable(available != 0);
}

JNIEXPORT void JNICALL Java_com_velquar_game_AppodealCallbacks_nativeValidateAdAvailable(JNIEnv*, jclass,
                                                                                        jboolean available) {
    validateVideoAdAvailable(available != 0);
}

// The characters of the Java string are copied out and released at once (toStdString). A null
// directory installs nothing.
JNIEXPORT void JNICALL Java_com_velquar_game_AppActivity_setUpBreakpad(JNIEnv* env, jclass, jstring dumpDir) {
    if (!dumpDir) return;
    setUpCrashHandler(vq::jni::toStdString(env, dumpDir));
}

}  // extern "C"
