// The engine's side of JNI: which JavaVM the library talks to, the JNIEnv of the calling thread,
// and the lookup of static Java methods by (class path, method name, signature).
//
// The VM comes from one of two places: a JVM that loads the library (JNI_OnLoad, in the game's
// shared library, hands it over with onLoad) or a JVM the process starts itself (startJavaVM,
// for tests, tools and the desktop). The library never links libjvm: startJavaVM dlopen()s it, so
// the library loads on a machine without a JDK.
//
// Threads: any thread may look up and call. A thread the JVM did not start is attached on its
// first lookup and detached when it exits. On such a thread FindClass sees only the system class
// loader (on Android it would not find the app's classes), so lookups go through the class loader
// captured when the VM was handed over.
//
// Error handling: every function here leaves no Java exception pending when it returns false.
#pragma once

#include <jni.h>

#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vq::jni {

// What a successful lookup yields. `classID` is a local reference owned by the caller, who
// deletes it (DeleteLocalRef, or a LocalRef) after the call. For a static void method,
// callStaticVoid below does lookup, call and clean-up in one.
struct MethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;
    jmethodID methodID = nullptr;
};

// --- The VM ---

// From JNI_OnLoad: stores the VM and keeps a global reference to the class loader of
// `anchorClassPath` (a class of the host, e.g. "com/velquar/game/AppActivity"); FindClass inside
// JNI_OnLoad resolves through the loader of the class that loaded the library. If that class
// cannot be found, the loading thread's context class loader is kept instead. Returns the JNI
// version the library needs.
jint onLoad(JavaVM* vm, const char* anchorClassPath);

// Hands over a VM without a class loader (lookups then use FindClass) or, with null, forgets it.
// Handing over the VM already set changes nothing.
void setJavaVM(JavaVM* vm);
JavaVM* javaVM();

// Replaces the kept class loader with the loader of `cls` (a global reference is taken).
// Returns false if the loader cannot be obtained.
bool setClassLoaderFrom(JNIEnv* env, jclass cls);

// Receives the JVM's own output (vfprintf hook): "WARNING in native method: ..." of -Xcheck:jni
// among others. Called on whatever thread prints, possibly several at once.
using OutputHook = std::function<void(const std::string& text)>;

// Starts a JVM inside this process with -Djava.class.path=<classpath> and `options` (e.g.
// "-Xcheck:jni", "-Djava.library.path=..."). libjvm.so is the first of jvmLibraryCandidates()
// that loads. Returns false with one log line if there is none or the JVM does not start; true at
// once if a VM is already set. The system class loader becomes the kept loader. A process can
// start only one JVM in its life; it runs until the process ends. The calling thread stays
// attached.
bool startJavaVM(const std::string& classpath, const std::vector<std::string>& options,
                 OutputHook output = nullptr);
// Where startJavaVM looks for libjvm.so, in order: $JAVA_HOME/lib/server/libjvm.so when
// JAVA_HOME is set (the run-time choice), then the JDK the build found for the CPU it built for
// (VQ_JVM_LIBRARY in the build; none in a build that found no JDK, such as the phone's, where the
// JVM loads the library instead).
std::vector<std::string> jvmLibraryCandidates();

// Runs `start` (startJavaVM and whatever else the host needs before it can be called) on a
// thread of its own and returns that thread (join it). Until `start` returns, getEnv() on any
// other thread waits for it, so a call made early is made once the host is up, in order, on the
// caller's thread; after a failed start it finds no VM as before. The caller's locale is pinned
// to its own (the JVM sets the process's while it starts). The thread detaches when done.
std::thread startInBackground(std::function<void()> start);
// Waits until a start begun with startInBackground has finished (at once if there is none).
void waitForStart();

// The JNIEnv of the calling thread, attaching it (as a daemon thread) if it is not attached
// yet; it is detached when the thread exits. Null if there is no VM or attaching failed.
JNIEnv* getEnv();

// --- Lookups ---

// Loads a class through the kept class loader (FindClass if there is none). `classPath` uses
// slashes: "com/velquar/game/AppActivity". Returns a local reference or null.
jclass findClass(JNIEnv* env, const char* classPath);

// The static method `methodName` with JNI signature `signature` of class `classPath`, for the
// calling thread. False if there is no VM, the class or the method is missing; then `info` is
// left empty and no local reference is held.
bool getStaticMethodInfo(MethodInfo& info, const char* classPath, const char* methodName,
                         const char* signature);

// --- References and calls ---

// Owns one local reference and deletes it when it goes. A thread the JVM did not start has no
// Java frame that would free its local references, so every one must be deleted, also on the
// early returns. Move-only; null (nothing owned) is allowed.
template <typename T>
class LocalRef {
public:
    LocalRef() = default;
    LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    ~LocalRef() { reset(); }
    LocalRef(LocalRef&& other) noexcept : env_(other.env_), ref_(other.release()) {}
    LocalRef& operator=(LocalRef&& other) noexcept {
        if (this != &other) {
            reset();
            env_ = other.env_;
            ref_ = other.release();
        }
        return *this;
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;

    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }
    // Gives the reference up without deleting it.
    T release() {
        T ref = ref_;
        ref_ = nullptr;
        return ref;
    }
    void reset() {
        if (ref_ && env_) env_->DeleteLocalRef(ref_);
        ref_ = nullptr;
    }

private:
    JNIEnv* env_ = nullptr;
    T ref_ = nullptr;
};

// How a static void call went, for callers that say why it failed.
enum class CallStatus {
    Returned,  // found, called, returned normally
    NotFound,  // no VM, no such class or no such method: nothing was called
    Threw,     // found and called; it threw (the exception is cleared)
};

// Looks up the static void method `methodName` with JNI `signature` of class `classPath` for the
// calling thread, calls it with the JNI arguments that follow (jint, jboolean, jobject, ... as
// the signature says), clears any exception it threw and deletes the class reference. True if
// it returned normally. `status`, if not null, tells a missing method from one that threw.
bool callStaticVoid(CallStatus* status, const char* classPath, const char* methodName,
                    const char* signature, ...);

// --- Strings ---

// A Java string from UTF-8 text. NewStringUTF takes modified UTF-8 only (a 4-byte sequence or a
// stray byte is not), and Android's checked JNI aborts the process on anything else, so the text
// goes through toModifiedUtf8 first unless it already is valid. Null text gives "". Returns a
// local reference (null only if the JVM is out of memory).
jstring newString(JNIEnv* env, const char* utf8);

// The text of a Java string as standard UTF-8 (empty for null). The characters taken from the
// JVM are released before it returns.
std::string toStdString(JNIEnv* env, jstring text);

// Text helpers, pure functions (no JVM needed).
// Valid UTF-8 from any bytes: every byte that does not belong to a well-formed sequence (stray
// continuation, truncated or overlong sequence, encoded surrogate, beyond U+10FFFF) becomes
// U+FFFD, one per maximal ill-formed part.
std::string sanitizeUtf8(std::string_view bytes);
// Modified UTF-8 (what NewStringUTF takes) from any bytes: sanitizeUtf8, then code points above
// U+FFFF as two 3-byte surrogates and U+0000 as C0 80.
std::string toModifiedUtf8(std::string_view bytes);
// Whether `text` (up to its terminating zero) is valid modified UTF-8 as NewStringUTF reads it.
bool isModifiedUtf8(const char* text);
// Standard UTF-8 from modified UTF-8 (surrogate pairs joined, C0 80 back to U+0000). Bytes that
// are not modified UTF-8 become U+FFFD.
std::string fromModifiedUtf8(std::string_view bytes);

// Clears a pending exception, if any; returns whether there was one.
bool clearException(JNIEnv* env);

}  // namespace vq::jni
