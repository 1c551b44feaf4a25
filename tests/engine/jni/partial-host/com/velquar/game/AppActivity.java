package com.velquar.game;

/**
 * A host that lacks most of what the library calls: only customMsg is here (and the loader), and
 * AppodealCallbacks is missing altogether. The library's calls of the missing methods must do
 * nothing at all.
 */
public class AppActivity {
    public static void loadLibrary(String name) { System.loadLibrary(name); }

    public static void customMsg(String text) { HostCalls.record("AppActivity.customMsg", text); }

    /** Present under the right name with the wrong parameter type. */
    public static void shareHighscore(long score) { HostCalls.record("AppActivity.shareHighscore(long)", score); }
}
