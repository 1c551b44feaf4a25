package com.velquar.game;

import java.util.ArrayList;
import java.util.List;

/**
 * What the game library asked of the host, in the order it asked: every static method that the
 * library calls records itself here, as "Class.method", with its arguments and the thread it came
 * on. Tests and tools read the list through JNI with the accessors below.
 */
public final class HostCalls {
    private HostCalls() {}

    private static final class Call {
        final String method;
        final String[] args;
        final Thread thread;

        Call(String method, String[] args, Thread thread) {
            this.method = method;
            this.args = args;
            this.thread = thread;
        }
    }

    private static final List<Call> calls = new ArrayList<>();
    private static final List<String> failing = new ArrayList<>();

    /** Records one call; throws if a test asked this method to fail. */
    static void record(String method, Object... args) {
        String[] texts = new String[args.length];
        for (int i = 0; i < args.length; i++) texts[i] = args[i] == null ? null : String.valueOf(args[i]);
        boolean fail;
        synchronized (HostCalls.class) {
            calls.add(new Call(method, texts, Thread.currentThread()));
            fail = failing.remove(method);
        }
        if (fail) throw new IllegalStateException("host: " + method + " failed on purpose");
    }

    public static synchronized int count() { return calls.size(); }

    public static synchronized String method(int i) { return calls.get(i).method; }

    public static synchronized int argCount(int i) { return calls.get(i).args.length; }

    /** Argument j of call i as text (an int in decimal), or null if null was passed. */
    public static synchronized String arg(int i, int j) { return calls.get(i).args[j]; }

    /** The argument's UTF-16 length, to tell replacement characters from surrogate pairs. */
    public static synchronized int argLength(int i, int j) {
        String s = calls.get(i).args[j];
        return s == null ? -1 : s.length();
    }

    public static synchronized String threadName(int i) { return calls.get(i).thread.getName(); }

    /** Whether the thread of call i still runs (a native thread is detached when it ends). */
    public static synchronized boolean threadAlive(int i) { return calls.get(i).thread.isAlive(); }

    public static synchronized boolean onMainThread(int i) {
        return calls.get(i).thread.getName().equals("main");
    }

    /** The next call of this method throws after it was recorded (the library must cope). */
    public static synchronized void failNext(String method) { failing.add(method); }

    public static synchronized void clear() {
        calls.clear();
        failing.clear();
    }
}
