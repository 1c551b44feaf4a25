// The host's crash-handler request and the dump call-back, without a JVM: a minimal JNIEnv
// shows what the native method takes from the Java string and gives back.
#include <gtest/gtest.h>
#include <jni.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "services/CrashHandlerSetup.h"

extern "C" JNIEXPORT void JNICALL Java_com_velquar_game_AppActivity_setUpBreakpad(JNIEnv*, jclass, jstring);

namespace {

// Only the string functions the native method may use; every other entry is null.
struct StringEnv {
    static StringEnv*& current() {
        static StringEnv* env = nullptr;
        return env;
    }
    static const char* JNICALL get(JNIEnv*, jstring, jboolean* isCopy) {
        if (isCopy) *isCopy = JNI_FALSE;
        ++current()->gets;
        return current()->chars.c_str();
    }
    static void JNICALL release(JNIEnv*, jstring, const char* chars) {
        ++current()->releases;
        current()->releasedSame = chars == current()->chars.c_str();
    }
    static jboolean JNICALL check(JNIEnv*) { return JNI_FALSE; }

    explicit StringEnv(std::string text) : chars(std::move(text)) {
        current() = this;
        table.GetStringUTFChars = &get;
        table.ReleaseStringUTFChars = &release;
        table.ExceptionCheck = &check;
        env.functions = &table;
    }
    ~StringEnv() { current() = nullptr; }

    std::string chars;  // modified UTF-8, as the JVM hands it out
    int gets = 0, releases = 0;
    bool releasedSame = false;
    JNINativeInterface_ table{};
    JNIEnv env{};
};

TEST(CrashHandlerSetup, SetUpBreakpadReleasesTheCharactersItTookAndUsesTheDirectory) {
    const std::string dir = (std::filesystem::temp_directory_path() / "velquar-dumps").string();
    // U+1F349 as the JVM gives it: a surrogate pair in modified UTF-8.
    StringEnv jvm(dir + "-\xED\xA0\xBC\xED\xBD\x89");
    int fakeString = 0;
    Java_com_velquar_game_AppActivity_setUpBreakpad(&jvm.env, nullptr, reinterpret_cast<jstring>(&fakeString));
    EXPECT_EQ(jvm.gets, 1);
    EXPECT_EQ(jvm.releases, 1);
    EXPECT_TRUE(jvm.releasedSame);
    EXPECT_EQ(crashDumpDirectory(), dir + "-\xF0\x9F\x8D\x89") << "the path is the file system's UTF-8";

    // A null string installs nothing and touches nothing.
    Java_com_velquar_game_AppActivity_setUpBreakpad(&jvm.env, nullptr, nullptr);
    EXPECT_EQ(jvm.gets, 1);
    EXPECT_EQ(crashDumpDirectory(), dir + "-\xF0\x9F\x8D\x89");
}

// The call-back runs in the signal handler: it must write straight to the descriptor (a stdio
// buffer would die with the process), and hand back the success flag as it is.
TEST(CrashHandlerSetup, DumpCallbackPrintsThePathEvenForAFailedDumpAndReturnsTheFlag) {
    const std::string out = (std::filesystem::temp_directory_path() /
                             ("velquar-dumpcb-" + std::to_string(getpid()) + ".txt")).string();
    std::fflush(stdout);
    const int saved = dup(1);
    std::FILE* file = std::fopen(out.c_str(), "w");
    ASSERT_NE(file, nullptr);
    dup2(fileno(file), 1);
    const bool ok = DumpCallback("/data/dumps/1234.dmp", nullptr, true);
    const bool failed = DumpCallback("/data/dumps/5678.dmp", nullptr, false);
    dup2(saved, 1);  // before anything could flush a buffer into the file
    close(saved);
    std::fclose(file);

    EXPECT_TRUE(ok);
    EXPECT_FALSE(failed);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Dump path: /data/dumps/1234.dmp\nDump path: /data/dumps/5678.dmp\n");
    std::remove(out.c_str());
}

}  // namespace
