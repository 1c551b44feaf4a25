package com.velquar.game;

/**
 * The advertising side of the host on the desktop: rewarded videos are always available, so a
 * check is answered with true (asked for by the desktop program at the next frame boundary, sent
 * from the advertising thread as a phone's plug-in does).
 */
public class AppodealCallbacks {
    public static void checkIfAdsAvailable() { DesktopHost.adsQueried(); }

    /** Called by the desktop program on the main thread with its answer to a check. */
    static void adsAvailabilityAnswered(boolean available) {
        DesktopHost.onAdsThread(() -> nativeUpdateAdAvailable(available));
    }

    public static native void nativeUpdateAdAvailable(boolean available);

    public static native void nativeValidateAdAvailable(boolean available);
}
