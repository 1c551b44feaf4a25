package com.velquar.game;

import android.content.Intent;
import android.graphics.Color;
import android.os.Bundle;
import android.view.Gravity;
import android.view.View;
import android.view.ViewGroup.LayoutParams;
import android.widget.TextView;
import android.widget.Toast;

import java.util.function.Consumer;

import org.libsdl.app.SDLActivity;

/**
 * The game's activity. SDL's activity loads the libraries of getLibraries() and runs the game
 * (SDL_main in the last of them) on a thread of its own. The game library calls the static
 * methods below on that thread, so whatever touches a view is posted to the UI thread.
 */
public class AppActivity extends SDLActivity {
    private static volatile AppActivity current;  // set on the UI thread, read on the game's
    private static View splash;

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        // The crash handler first, so that it covers SDL's start too; SDL finds the library
        // already loaded. The library makes the folder when it is missing.
        try {
            System.loadLibrary("velquar");
            setUpBreakpad(getFilesDir() + "/crashes");
        } catch (UnsatisfiedLinkError e) {
            // SDL's start fails on the same library and shows the player why.
        }
        super.onCreate(savedInstanceState);
        current = this;
        if (mLayout != null) {  // null when SDL could not load the libraries (it says so itself)
            TextView title = new TextView(this);
            title.setText("Velquar");
            title.setTextColor(Color.WHITE);
            title.setTextSize(40);
            title.setGravity(Gravity.CENTER);
            title.setBackgroundColor(Color.BLACK);
            splash = title;
            // Over SDL's surface until the game takes it down.
            mLayout.addView(splash, LayoutParams.MATCH_PARENT, LayoutParams.MATCH_PARENT);
        }
    }

    @Override
    protected void onDestroy() {
        if (current == this) current = null;
        super.onDestroy();
    }

    /** SDL loads these in order; the last one holds SDL_main. */
    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "SDL2_ttf", "velquar"};
    }

    /** Runs action on the UI thread with the activity of the moment; none, no action. */
    private static void onUiThread(Consumer<AppActivity> action) {
        AppActivity activity = current;
        if (activity != null) activity.runOnUiThread(() -> action.accept(activity));
    }

    /**
     * Stand-in until an advertising network is added: no video, a short note, and the reward at
     * once, on the calling (game) thread, where the library expects its natives to be called.
     * A real network answers on the UI thread and must hand its answer to the game's thread.
     */
    public static void showRewardedVideo() {
        customMsg("Rewarded video (stand-in): reward granted");
        nativeOnRewaredAdFinished(true);
    }

    /** No advertising network in this build: nothing to show. */
    public static void showInterstitial() {
    }

    /** Shares text through the apps that take it: a is the chooser's title, b the subject, c the text. */
    public static void shareApp(String a, String b, String c) {
        onUiThread(activity -> share(activity, a, b, c));
    }

    public static void shareHighscore(int score) {
        String text = "My highscore in Velquar: " + score;
        onUiThread(activity -> share(activity, "Share your highscore", "Velquar", text));
    }

    private static void share(AppActivity activity, String title, String subject, String text) {
        Intent send = new Intent(Intent.ACTION_SEND);
        send.setType("text/plain");
        send.putExtra(Intent.EXTRA_SUBJECT, subject);
        send.putExtra(Intent.EXTRA_TEXT, text);
        activity.startActivity(Intent.createChooser(send, title));
    }

    public static void customMsg(String text) {
        onUiThread(activity -> Toast.makeText(activity, text, Toast.LENGTH_SHORT).show());
    }

    public static void removeSplashScreen() {
        onUiThread(activity -> {
            if (splash != null && mLayout != null) mLayout.removeView(splash);
            splash = null;
        });
    }

    /** The rewarded video has ended; finished tells whether it was watched to the end. */
    public static native void nativeOnRewaredAdFinished(boolean finished);

    /** Installs the library's minidump crash handler writing into dumpDir. */
    public static native void setUpBreakpad(String dumpDir);
}
