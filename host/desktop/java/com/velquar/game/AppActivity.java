package com.velquar.game;

/**
 * The activity as the game library sees it, on the desktop: the same static methods and native
 * methods as the phone's, answered by the desktop program's own screens (a countdown for a
 * rewarded video, the clipboard and a toast for sharing, the log for the game's status messages)
 * through {@link DesktopHost}.
 * The game calls these on its main thread; customMsg may also come from the game-services thread.
 */
public class AppActivity {
    /** Loads the game library through this class's loader, so its natives bind to this class. */
    public static void loadLibrary(String name) { System.loadLibrary(name); }

    /** Shows the countdown; it ends in {@link #rewardedVideoEnded}. */
    public static void showRewardedVideo() { DesktopHost.showRewardedVideo(); }

    /** The desktop has no interstitial adverts. */
    public static void showInterstitial() { DesktopHost.log("interstitial requested (none on the desktop)"); }

    public static void shareApp(String a, String b, String c) {
        StringBuilder text = new StringBuilder();
        for (String part : new String[] {a, b, c}) {
            if (part == null || part.isEmpty()) continue;
            if (text.length() > 0) text.append('\n');
            text.append(part);
        }
        DesktopHost.share(text.toString());
    }

    public static void shareHighscore(int score) {
        DesktopHost.share("My highscore in Velquar is " + score + ". Can you beat it?");
    }

    /**
     * The game's status messages (the sign-in status, for one) are for whoever reads the log, not
     * for the player: they go to the log, not into a toast over the game.
     */
    public static void customMsg(String text) { DesktopHost.log("customMsg: " + (text == null ? "" : text)); }

    /** The desktop shows no splash screen; taking it down is only noted. */
    public static void removeSplashScreen() { DesktopHost.log("splash screen removed"); }

    /**
     * Called by the desktop program on the main thread when the countdown ends: watched is true
     * when it ran out, false when the player skipped it. Reaches the game as the phone's advertising
     * callback does, through the native method, from the advertising thread.
     */
    static void rewardedVideoEnded(boolean watched) {
        DesktopHost.onAdsThread(() -> nativeOnRewaredAdFinished(watched));
    }

    /** The rewarded video has ended; finished tells whether it was watched to the end. */
    public static native void nativeOnRewaredAdFinished(boolean finished);

    /** Installs the library's minidump crash handler; the desktop host never calls it (see docs). */
    public static native void setUpBreakpad(String dumpDir);
}
