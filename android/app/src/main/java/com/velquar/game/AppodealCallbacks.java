package com.velquar.game;

/**
 * The advertising network's notices, forwarded to the game library. This build has no network:
 * the stand-in rewarded video of AppActivity is always there, so adverts are always available.
 */
public final class AppodealCallbacks {
    private AppodealCallbacks() {}

    public static void checkIfAdsAvailable() {
        nativeUpdateAdAvailable(true);
    }

    public static native void nativeUpdateAdAvailable(boolean available);

    public static native void nativeValidateAdAvailable(boolean available);
}
