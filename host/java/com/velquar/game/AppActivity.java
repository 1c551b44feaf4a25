package com.velquar.game;

/**
 * The activity as the game library sees it: the static methods it calls (rewarded video,
 * interstitial, sharing, messages, the splash screen) and the native methods it implements.
 * This desktop stand-in records every call in {@link HostCalls} and shows nothing.
 */
public class AppActivity {
    /** Loads the game library through this class's loader, so its natives bind to this class. */
    public static void loadLibrary(String name) { System.loadLibrary(name); }

    public static void showRewardedVideo() { HostCalls.record("AppActivity.showRewardedVideo"); }

    public static void showInterstitial() { HostCalls.record("AppActivity.showInterstitial"); }

    public static void shareApp(String a, String b, String c) { HostCalls.record("AppActivity.shareApp", a, b, c); }

    public static void shareHighscore(int score) { HostCalls.record("AppActivity.shareHighscore", score); }

    public static void customMsg(String text) { HostCalls.record("AppActivity.customMsg", text); }

    public static void removeSplashScreen() { HostCalls.record("AppActivity.removeSplashScreen"); }

    /** The rewarded video has ended; finished tells whether it was watched to the end. */
    public static native void nativeOnRewaredAdFinished(boolean finished);

    /** Installs the library's minidump crash handler writing into dumpDir. */
    public static native void setUpBreakpad(String dumpDir);
}
