// The game's contact surface with the Java host, both ways.
//
// Outgoing: seven fire-and-forget wrappers, each calling one static void method of the host
// through the engine's JNI lookup. A host class or method that cannot be found makes the call a
// silent no-op. Texts are UTF-8; broken bytes are replaced before they reach the JVM.
//
// Incoming: the host's native methods (JniExports.cpp) end up in the three functions below.
// All of them have unmangled names: the host side and tools find them by name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vq/session_log.h"

// The host's Java package and the two classes the game calls (JNI class paths). The native
// methods' exported names (JniExports.cpp) spell the package too, as JNI requires.
#define VQ_HOST_PACKAGE "com/velquar/game"
#define VQ_HOST_CLASS_ACTIVITY VQ_HOST_PACKAGE "/AppActivity"
#define VQ_HOST_CLASS_ADS VQ_HOST_PACKAGE "/AppodealCallbacks"

extern "C" {

// --- Outgoing (AppActivity unless noted) ---
void showRewardedVideo();
void showInterstitial();
void shareApp(const char* a, const char* b, const char* c);
void shareHighscore(int score);
// Also called from the game-services plug-in's thread.
void customMsg(const char* text);
void removeSplashScreen();
// AppodealCallbacks.
void checkIfAdsAvailable();

// --- Incoming ---
// Each acts on the game's thread: at once when called there, otherwise handed to it for the next
// frame boundary (Director::runAtNextBoundary), since a phone's advertising plug-in calls from a
// thread of its own. The session log records the notice where it acts.
// Posts ON_REWAREDED_AD_FINISHED with the flag itself as user data: null for false, the pointer
// value 1 for true.
void OnRewaredAdFinished(bool finished);
void updateAdAvailable(bool available);
void validateVideoAdAvailable(bool available);

// The host's last notice about advertising availability; false at load. Nothing in the game
// reads it (tools do).
extern bool isAdsAvailable;

}  // extern "C"

namespace hostbridge {

// Told of every outgoing call that reached the host (the method was found and called), with the
// arguments as passed: texts as valid UTF-8 (after any repair), integers in decimal. Runs on the
// calling thread, which for customMsg may be the game-services plug-in's. Used by velquar-sim.
using HostCallHook = std::function<void(const char* method, const std::vector<std::string>& args)>;
void setHostCallHook(HostCallHook hook);

// Told of every host notice on the game's thread, where it acts (after the session log, before
// the game): the desktop program records it there. Set on the game's thread; empty removes it.
using NoticeHook = std::function<void(vq::HostNotice notice, bool value)>;
void setNoticeHook(NoticeHook hook);

// While the host is still starting (the desktop program starts its JVM beside the game), the
// outgoing calls are held: each returns at once and is kept, in the order made, from whatever
// thread. releaseHeldCalls makes them, in that order, on its own thread, then lets calls go
// straight to the host again. Without holdCalls (as on the phone, whose host is up before the
// library loads) every call is made at once on its caller's thread.
void holdCalls();
void releaseHeldCalls();

}  // namespace hostbridge
