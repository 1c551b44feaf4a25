package com.velquar.game;

import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;

/**
 * The desktop program's own screens, reached from the host classes. The natives are registered by
 * the desktop program (RegisterNatives) before the game library loads; each hands its request to
 * the program's main thread and returns at once, from whatever thread it is called on.
 */
final class DesktopHost {
    private DesktopHost() {}

    /**
     * The desktop's stand-in for the advertising plug-in's own thread: a phone's plug-in reports
     * a finished video and ad availability from a thread of its own, so the desktop host sends its
     * answers from one too, and the game has to take them over to its own thread.
     */
    private static final ExecutorService ADS_THREAD = Executors.newSingleThreadExecutor(task -> {
        Thread thread = new Thread(task, "velquar-ads");
        thread.setDaemon(true);  // never holds the JVM open at its shutdown
        return thread;
    });

    /** Runs the notice on the advertising thread, in the order sent. */
    static void onAdsThread(Runnable notice) { ADS_THREAD.execute(notice); }

    /** Starts the rewarded-video countdown over the game. */
    static native void showRewardedVideo();

    /** Copies the text to the clipboard and shows it. */
    static native void share(String text);

    /** Shows the text as a toast. */
    static native void showMessage(String text);

    /** Asks the program to answer an advertising check. */
    static native void adsQueried();

    /** A line in the program's log, tagged "host". */
    static native void log(String line);
}
