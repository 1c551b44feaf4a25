package com.velquar.game;

/**
 * The desktop program's own screens, reached from the host classes. The natives are registered by
 * the desktop program (RegisterNatives) before the game library loads; each hands its request to
 * the program's main thread and returns at once, from whatever thread it is called on.
 */
final class DesktopHost {
    private DesktopHost() {}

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
