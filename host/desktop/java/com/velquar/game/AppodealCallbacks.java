package com.velquar.game;

/**
 * The advertising side of the host on the desktop: rewarded videos are always available, so a
 * check is answered with true (on the main thread, at the next frame, by the desktop program).
 */
public class AppodealCallbacks {
    public static void checkIfAdsAvailable() { DesktopHost.adsQueried(); }

    /** Called by the desktop program on the main thread with its answer to a check. */
    static void adsAvailabilityAnswered(boolean available) { nativeUpdateAdAvailable(available); }

    public static native void nativeUpdateAdAvailable(boolean available);

    public static native void nativeValidateAdAvailable(boolean available);
}
