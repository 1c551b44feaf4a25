package com.velquar.game;

/**
 * The advertising side of the host: the library asks it to check for adverts, and it tells the
 * library whether adverts are available. Calls are recorded in {@link HostCalls}.
 */
public class AppodealCallbacks {
    public static void checkIfAdsAvailable() { HostCalls.record("AppodealCallbacks.checkIfAdsAvailable"); }

    public static native void nativeUpdateAdAvailable(boolean available);

    public static native void nativeValidateAdAvailable(boolean available);
}
