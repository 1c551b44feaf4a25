// A stand-in for the Java host inside a game test: just enough of a JavaVM and a JNIEnv for the
// host bridge's static void calls (class and method lookup, the call itself, strings), so that a
// call the game makes really reaches "the host" on the headless platform and the bridge's
// host-call hook sees it - or, with the class left out, so that the lookup fails and the call is
// the no-op a missing host makes it.
//
// Every other JNI function is left null: a path of the bridge that needs more than this fake
// offers crashes the test instead of passing unnoticed. One fake at a time; it installs itself
// with vq::jni::setJavaVM and takes itself out again when destroyed.
#pragma once

#include <jni.h>

#include <cstdarg>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "vq/jni.h"

namespace screentest {

class FakeHostJvm {
public:
    struct Call {
        std::string cls, method, signature;
        std::vector<std::string> args;  // integers in decimal, strings as given
    };

    // `classes`: the host classes that exist, e.g. {VQ_HOST_CLASS_ACTIVITY}; any method with any
    // signature exists on them.
    explicit FakeHostJvm(std::set<std::string> classes) : classes_(std::move(classes)) {
        current() = this;
        invoke_.GetEnv = &getEnv;
        invoke_.AttachCurrentThreadAsDaemon = &attach;
        invoke_.AttachCurrentThread = &attach;
        invoke_.DetachCurrentThread = &detach;
        vm_.functions = &invoke_;
        native_.FindClass = &findClass;
        native_.ExceptionCheck = &exceptionCheck;
        native_.ExceptionClear = &exceptionClear;
        native_.GetStaticMethodID = &getStaticMethodID;
        native_.CallStaticVoidMethod = &callStaticVoid;
        native_.CallStaticVoidMethodV = &callStaticVoidV;
        native_.DeleteLocalRef = &deleteLocalRef;
        native_.NewStringUTF = &newStringUTF;
        env_.functions = &native_;
        vq::jni::setJavaVM(&vm_);
    }
    // Takes the fake out unless a newer one has taken its place.
    ~FakeHostJvm() {
        if (current() != this) return;
        vq::jni::setJavaVM(nullptr);
        current() = nullptr;
    }
    FakeHostJvm(const FakeHostJvm&) = delete;
    FakeHostJvm& operator=(const FakeHostJvm&) = delete;

    std::vector<Call> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // How often the class `cls` was looked up, found or not: every attempted host call starts so.
    int classLookups(const std::string& cls) const {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& c : classLookups_) n += c == cls;
        return n;
    }

private:
    struct Method {
        std::string cls, name, signature;
    };

    static FakeHostJvm*& current() {
        static FakeHostJvm* fake = nullptr;
        return fake;
    }

    static jint JNICALL getEnv(JavaVM*, void** env, jint) {
        *env = &current()->env_;
        return JNI_OK;
    }
    static jint JNICALL attach(JavaVM*, void** env, void*) { return getEnv(nullptr, env, 0); }
    static jint JNICALL detach(JavaVM*) { return JNI_OK; }

    static jclass JNICALL findClass(JNIEnv*, const char* name) {
        FakeHostJvm* self = current();
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->classLookups_.push_back(name);
        auto it = self->classes_.find(name);
        if (it == self->classes_.end()) return nullptr;
        // The set's element is a stable address: it serves as the class reference.
        return reinterpret_cast<jclass>(const_cast<std::string*>(&*it));
    }
    static jboolean JNICALL exceptionCheck(JNIEnv*) { return JNI_FALSE; }
    static void JNICALL exceptionClear(JNIEnv*) {}
    static void JNICALL deleteLocalRef(JNIEnv*, jobject) {}

    static jmethodID JNICALL getStaticMethodID(JNIEnv*, jclass cls, const char* name,
                                              const char* signature) {
        FakeHostJvm* self = current();
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->methods_.push_back({*reinterpret_cast<std::string*>(cls), name, signature});
        return reinterpret_cast<jmethodID>(&self->methods_.back());
    }

    static jstring JNICALL newStringUTF(JNIEnv*, const char* text) {
        FakeHostJvm* self = current();
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->strings_.emplace_back(text ? text : "");
        return reinterpret_cast<jstring>(&self->strings_.back());
    }

    // The C++ JNIEnv wrapper calls the va_list form; C code may call the variadic one.
    static void JNICALL callStaticVoid(JNIEnv* env, jclass cls, jmethodID id, ...) {
        va_list args;
        va_start(args, id);
        callStaticVoidV(env, cls, id, args);
        va_end(args);
    }
    static void JNICALL callStaticVoidV(JNIEnv*, jclass, jmethodID id, va_list args) {
        FakeHostJvm* self = current();
        std::lock_guard<std::mutex> lock(self->mutex_);
        const Method& m = *reinterpret_cast<Method*>(id);
        Call call{m.cls, m.name, m.signature, {}};
        // Arguments between the parentheses: I (int) and Ljava/lang/String; only.
        for (std::size_t i = 1; i < m.signature.size() && m.signature[i] != ')'; ++i) {
            if (m.signature[i] == 'I') {
                call.args.push_back(std::to_string(va_arg(args, jint)));
            } else if (m.signature[i] == 'L') {
                auto* s = reinterpret_cast<std::string*>(va_arg(args, jstring));
                call.args.push_back(s ? *s : "<null>");
                i = m.signature.find(';', i);
            }
        }
        self->calls_.push_back(std::move(call));
    }

    std::set<std::string> classes_;
    JNIInvokeInterface_ invoke_{};
    JNINativeInterface_ native_{};
    JavaVM vm_{};
    JNIEnv env_{};

    mutable std::mutex mutex_;  // the game-services thread may call the host too
    std::deque<Method> methods_;
    std::deque<std::string> strings_;
    std::vector<std::string> classLookups_;
    std::vector<Call> calls_;
};

}  // namespace screentest
