// LeakSanitizer's defaults for every program that starts a JVM in its process (velquar-sim, the
// desktop program, the JNI test suites). Linked as objects of their own, so that they always win
// over the sanitizer runtime's weak defaults. Unused in builds without sanitizers.
//
// LeakSanitizer cannot judge the JVM: its thread scan trips over the TLS of the JVM's threads, so
// TLS is not scanned, and the JVM keeps what it allocates in mappings of its own, which are not
// scanned either. Without the TLS scan, what system libraries keep in thread-local storage looks
// lost too: the dynamic loader's bookkeeping for the libraries the JVM opens, glib's slices, SDL's
// error text, PulseAudio's state; libdbus leaks a buffer of its own at any rate. Leaks of our own
// code are still reported.
extern "C" const char* __lsan_default_options() { return "use_tls=0:print_suppressions=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\nleak:libjava.so\nleak:libjli.so\nleak:libzip.so\nleak:libnio.so\nleak:libnet.so\n"
           "leak:_dl_map_object_deps\nleak:add_to_global_resize\n"
           "leak:libglib-2.0.so\nleak:libSDL2-2.0.so\nleak:libpulse.so\nleak:libdbus-1.so\n";
}
