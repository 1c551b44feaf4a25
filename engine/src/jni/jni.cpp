// The VM, per-thread environments and method lookups. State is process-wide: one VM, one kept
// class loader. Everything that starts or hands over the VM lives in this file, so that whoever
// links any lookup also gets startJavaVM (the game's shared library keeps only referenced objects
// of the engine).
#include "vq/jni.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/prctl.h>

#include <atomic>
#include <clocale>
#include <condition_variable>
#include <locale.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "vq/log.h"

namespace vq::jni {
namespace {

constexpr jint kVersion = JNI_VERSION_1_6;

std::atomic<JavaVM*> gVm{nullptr};

// The kept class loader and its loadClass. Replaced references are not deleted: another thread
// may be using the old one right now, and a replacement happens at most a few times per process.
struct Loader {
    jobject loader = nullptr;  // global reference
    jmethodID loadClass = nullptr;
};
std::mutex gLoaderMutex;
Loader gLoader;

Loader currentLoader() {
    std::lock_guard<std::mutex> lock(gLoaderMutex);
    return gLoader;
}

// Makes `loader` (a local reference, deleted here; may be null) the kept loader. False if it is
// null or no global reference can be had.
bool keepLoader(JNIEnv* env, jobject loader, jmethodID loadClass) {
    if (!loader) return false;
    jobject global = env->NewGlobalRef(loader);
    env->DeleteLocalRef(loader);
    if (!global) return false;
    std::lock_guard<std::mutex> lock(gLoaderMutex);
    gLoader = Loader{global, loadClass};
    return true;
}

// Threads we attached carry the VM in this key; its destructor detaches them at thread exit.
pthread_key_t gDetachKey;
pthread_once_t gDetachKeyOnce = PTHREAD_ONCE_INIT;

void detachAtExit(void* value) {
    auto* vm = static_cast<JavaVM*>(value);
    if (vm) vm->DetachCurrentThread();
}

void makeDetachKey() { pthread_key_create(&gDetachKey, detachAtExit); }

// The JVM's output hook outlives static destruction (the JVM may print while the process ends).
OutputHook* gOutput = nullptr;

jint JNICALL forwardOutput(FILE* stream, const char* format, va_list args) {
    char small[512];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return n;
    std::string text;
    if (static_cast<std::size_t>(n) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(n));
    } else {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<std::size_t>(n));
    }
    if (gOutput && *gOutput) (*gOutput)(text);
    return n;
}

using CreateJavaVMFn = jint(JNICALL*)(JavaVM**, void**, void*);

void* openJvm(std::string& tried) {
    for (const auto& path : jvmLibraryCandidates()) {
        if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
        tried += tried.empty() ? path : ", " + path;
    }
    return nullptr;
}

}  // namespace

bool clearException(JNIEnv* env) {
    if (!env || !env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// A kept loader belongs to the VM it came from: another VM (or none) starts without one.
void setJavaVM(JavaVM* vm) {
    if (gVm.exchange(vm) == vm) return;
    std::lock_guard<std::mutex> lock(gLoaderMutex);
    gLoader = Loader{};
}

JavaVM* javaVM() { return gVm.load(); }

bool setClassLoaderFrom(JNIEnv* env, jclass cls) {
    if (!env || !cls) return false;
    LocalRef<jclass> classClass(env, env->FindClass("java/lang/Class"));
    LocalRef<jclass> loaderClass(env, env->FindClass("java/lang/ClassLoader"));
    if (clearException(env) || !classClass || !loaderClass) return false;
    jmethodID getLoader = env->GetMethodID(classClass.get(), "getClassLoader", "()Ljava/lang/ClassLoader;");
    jmethodID loadClass = env->GetMethodID(loaderClass.get(), "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    jobject loader = nullptr;
    if (!clearException(env) && getLoader && loadClass) {
        loader = env->CallObjectMethod(cls, getLoader);
        if (clearException(env)) loader = nullptr;
    }
    // The boot loader (null) cannot be kept; FindClass serves it.
    return keepLoader(env, loader, loadClass);
}

namespace {

// The class loader of a thread's context (the fallback when the anchor class is not found), or
// the system class loader if `system` is set.
bool keepLoaderFromStatic(JNIEnv* env, bool system) {
    jobject loader = nullptr;
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    jmethodID loadClass = loaderClass ? env->GetMethodID(loaderClass, "loadClass",
                                                         "(Ljava/lang/String;)Ljava/lang/Class;")
                                      : nullptr;
    if (clearException(env)) loadClass = nullptr;
    if (loadClass && system) {
        jmethodID getSystem = env->GetStaticMethodID(loaderClass, "getSystemClassLoader",
                                                     "()Ljava/lang/ClassLoader;");
        if (!clearException(env) && getSystem) loader = env->CallStaticObjectMethod(loaderClass, getSystem);
    } else if (loadClass) {
        jclass threadClass = env->FindClass("java/lang/Thread");
        jmethodID current = threadClass ? env->GetStaticMethodID(threadClass, "currentThread",
                                                                 "()Ljava/lang/Thread;")
                                        : nullptr;
        jmethodID getContext = threadClass ? env->GetMethodID(threadClass, "getContextClassLoader",
                                                              "()Ljava/lang/ClassLoader;")
                                           : nullptr;
        if (!clearException(env) && current && getContext) {
            jobject thread = env->CallStaticObjectMethod(threadClass, current);
            if (!clearException(env) && thread) {
                loader = env->CallObjectMethod(thread, getContext);
                env->DeleteLocalRef(thread);
            }
        }
        if (threadClass) env->DeleteLocalRef(threadClass);
    }
    if (clearException(env)) loader = nullptr;
    if (loaderClass) env->DeleteLocalRef(loaderClass);
    return keepLoader(env, loader, loadClass);
}

}  // namespace

jint onLoad(JavaVM* vm, const char* anchorClassPath) {
    setJavaVM(vm);
    JNIEnv* env = nullptr;
    if (!vm || vm->GetEnv(reinterpret_cast<void**>(&env), kVersion) != JNI_OK || !env) return kVersion;
    // Inside JNI_OnLoad FindClass resolves through the loader of the class that loaded us.
    LocalRef<jclass> anchor(env, anchorClassPath ? env->FindClass(anchorClassPath) : nullptr);
    clearException(env);  // a class not found is null, with NoClassDefFoundError pending
    const bool kept = anchor && setClassLoaderFrom(env, anchor.get());
    if (!kept) keepLoaderFromStatic(env, false);
    return kVersion;
}

std::vector<std::string> jvmLibraryCandidates() {
    std::vector<std::string> candidates;
    if (const char* home = std::getenv("JAVA_HOME"); home && *home)
        candidates.push_back(std::string(home) + "/lib/server/libjvm.so");
#ifdef VQ_JVM_LIBRARY
    // The build's JDK, for the CPU the library was built for (set by the build, see
    // engine/dependencies.cmake); "" when the build found none.
    if (*VQ_JVM_LIBRARY) candidates.push_back(VQ_JVM_LIBRARY);
#endif
    return candidates;
}

bool startJavaVM(const std::string& classpath, const std::vector<std::string>& options,
                 OutputHook output) {
    static std::mutex startMutex;
    std::lock_guard<std::mutex> lock(startMutex);
    if (javaVM()) return true;

    std::string tried;
    void* handle = openJvm(tried);
    if (!handle) {
        vq::log("jni: no JVM: libjvm.so not found (tried %s)",
                tried.empty() ? "nothing: JAVA_HOME is unset and the build found no JDK" : tried.c_str());
        return false;
    }
    auto create = reinterpret_cast<CreateJavaVMFn>(dlsym(handle, "JNI_CreateJavaVM"));
    if (!create) {
        vq::log("jni: libjvm.so has no JNI_CreateJavaVM");
        return false;
    }

    // A host of a few classes: the serial collector and the first compiler tier only, and no
    // performance-data file, take about 3 MB less memory and nothing from its speed. The caller's
    // options come after them, so any of them can be turned back.
    std::vector<std::string> texts = {"-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1", "-XX:-UsePerfData"};
    if (!classpath.empty()) texts.push_back("-Djava.class.path=" + classpath);
    texts.insert(texts.end(), options.begin(), options.end());
    std::vector<JavaVMOption> opts;
    for (auto& t : texts) opts.push_back(JavaVMOption{const_cast<char*>(t.c_str()), nullptr});
    if (output) {
        if (!gOutput) gOutput = new OutputHook();  // never destroyed, see above
        *gOutput = std::move(output);
        opts.push_back(JavaVMOption{const_cast<char*>("vfprintf"),
                                    reinterpret_cast<void*>(&forwardOutput)});
    }
    JavaVMInitArgs args{};
    args.version = kVersion;
    args.nOptions = static_cast<jint>(opts.size());
    args.options = opts.data();
    args.ignoreUnrecognized = JNI_FALSE;

    // The JVM sets the process's locale from the environment. Our parsers and writers (commands,
    // particle files, recordings) read and write numbers with a decimal point whatever the user's
    // language, so the numeric part is put back as it was.
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    const std::string numericBefore = numeric ? numeric : "C";
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jint rc = create(&vm, reinterpret_cast<void**>(&env), &args);
    std::setlocale(LC_NUMERIC, numericBefore.c_str());
    if (rc != JNI_OK || !vm || !env) {
        vq::log("jni: the JVM did not start (JNI_CreateJavaVM returned %d)", static_cast<int>(rc));
        return false;
    }
    setJavaVM(vm);
    keepLoaderFromStatic(env, true);
    return true;
}

namespace {

// A start on another thread: while it runs, only its own thread passes waitForStart.
std::mutex gStartMutex;
std::condition_variable gStartDone;
bool gStarting = false;
std::thread::id gStarter;

}  // namespace

std::thread startInBackground(std::function<void()> start) {
    {
        std::lock_guard<std::mutex> lock(gStartMutex);
        gStarting = true;
    }
    if (uselocale(nullptr) == LC_GLOBAL_LOCALE) {
        if (locale_t own = duplocale(LC_GLOBAL_LOCALE)) {
            // Kept for the thread's life, and reachable: each thread pinned here pins one.
            static std::vector<locale_t>* kept = new std::vector<locale_t>();
            std::lock_guard<std::mutex> lock(gStartMutex);
            kept->push_back(own);
            uselocale(own);
        }
    }
    return std::thread([start = std::move(start)] {
        {
            std::lock_guard<std::mutex> lock(gStartMutex);
            gStarter = std::this_thread::get_id();
        }
        start();
        // The thread that made the JVM is attached to it; it leaves it for the threads that call.
        if (JavaVM* vm = javaVM()) {
            JNIEnv* env = nullptr;
            if (vm->GetEnv(reinterpret_cast<void**>(&env), kVersion) == JNI_OK) vm->DetachCurrentThread();
        }
        {
            std::lock_guard<std::mutex> lock(gStartMutex);
            gStarting = false;
            gStarter = std::thread::id();
        }
        gStartDone.notify_all();
    });
}

void waitForStart() {
    std::unique_lock<std::mutex> lock(gStartMutex);
    gStartDone.wait(lock, [] { return !gStarting || gStarter == std::this_thread::get_id(); });
}

namespace {

// The calling thread's name, for the JVM's thread list. pthread_getname_np came to Bionic with
// API 26; below that (and on Linux, where both work) the kernel's prctl gives the same name.
void threadName(char* name, std::size_t size) {
#if defined(__ANDROID__) && __ANDROID_API__ >= 26
    pthread_getname_np(pthread_self(), name, size);
#else
    char kernel[16] = {};  // the kernel keeps 15 bytes and the terminator
    if (size > 0 && ::prctl(PR_GET_NAME, kernel, 0, 0, 0) == 0 && kernel[0] != 0) {
        std::snprintf(name, size, "%s", kernel);
    }
#endif
}

}  // namespace

JNIEnv* getEnv() {
    waitForStart();
    JavaVM* vm = javaVM();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), kVersion);
    if (rc == JNI_OK) return env;
    if (rc != JNI_EDETACHED) return nullptr;

    pthread_once(&gDetachKeyOnce, makeDetachKey);
    char name[32] = "native";
    threadName(name, sizeof name);
    JavaVMAttachArgs attach{kVersion, name, nullptr};
    // Daemon: a thread of ours that never ends must not hold the JVM open at its shutdown.
    if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &attach) != JNI_OK) return nullptr;
    pthread_setspecific(gDetachKey, vm);
    return env;
}

jclass findClass(JNIEnv* env, const char* classPath) {
    if (!env || !classPath) return nullptr;
    Loader loader = currentLoader();
    if (!loader.loader) {
        jclass cls = env->FindClass(classPath);
        if (clearException(env)) return nullptr;
        return cls;
    }
    std::string dotted(classPath);
    for (char& c : dotted)
        if (c == '/') c = '.';
    LocalRef<jstring> name(env, newString(env, dotted.c_str()));
    if (!name) return nullptr;
    jobject cls = env->CallObjectMethod(loader.loader, loader.loadClass, name.get());
    if (clearException(env)) return nullptr;
    return static_cast<jclass>(cls);
}

bool getStaticMethodInfo(MethodInfo& info, const char* classPath, const char* methodName,
                         const char* signature) {
    info = MethodInfo{};
    if (!classPath || !methodName || !signature) return false;
    JNIEnv* env = getEnv();
    if (!env) return false;
    LocalRef<jclass> cls(env, findClass(env, classPath));
    if (!cls) return false;
    jmethodID id = env->GetStaticMethodID(cls.get(), methodName, signature);
    if (clearException(env) || !id) return false;
    info = MethodInfo{env, cls.release(), id};
    return true;
}

bool callStaticVoid(CallStatus* status, const char* classPath, const char* methodName,
                    const char* signature, ...) {
    if (status) *status = CallStatus::NotFound;
    MethodInfo info;
    if (!getStaticMethodInfo(info, classPath, methodName, signature)) return false;
    LocalRef<jclass> cls(info.env, info.classID);
    va_list args;
    va_start(args, signature);
    info.env->CallStaticVoidMethodV(cls.get(), info.methodID, args);
    va_end(args);
    const bool threw = clearException(info.env);
    if (status) *status = threw ? CallStatus::Threw : CallStatus::Returned;
    return !threw;
}

jstring newString(JNIEnv* env, const char* utf8) {
    if (!env) return nullptr;
    if (!utf8) utf8 = "";
    jstring s = nullptr;
    if (isModifiedUtf8(utf8)) {
        s = env->NewStringUTF(utf8);
    } else {
        const std::string fixed = toModifiedUtf8(utf8);
        s = env->NewStringUTF(fixed.c_str());
    }
    if (clearException(env)) return nullptr;  // OutOfMemoryError
    return s;
}

std::string toStdString(JNIEnv* env, jstring text) {
    if (!env || !text) return {};
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars) {
        clearException(env);
        return {};
    }
    std::string out = fromModifiedUtf8(chars);
    env->ReleaseStringUTFChars(text, chars);
    return out;
}

}  // namespace vq::jni
