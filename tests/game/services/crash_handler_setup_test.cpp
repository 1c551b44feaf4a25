// The host's crash-handler request and the dump call-back, without a JVM: a minimal JNIEnv
// shows what the native method takes from the Java string and gives back.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <jni.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "services/CrashHandlerSetup.h"
#include "temp_dir.h"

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
    const testsupport::TempDir tmp("velquar-dumps");
    ASSERT_FALSE(tmp.path().empty());
    const std::string dir = tmp.file("dumps");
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
// buffer would die with the process), and hand back the success flag as it is. A dump that was not
// written is reported as failed, with no path: there is no file to look for.
TEST(CrashHandlerSetup, DumpCallbackPrintsThePathOfAWrittenDumpAndOnlyAFailureOtherwise) {
    const testsupport::TempDir tmp("velquar-dumpcb");
    const std::string out = tmp.file("out.txt");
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
    EXPECT_EQ(text.str(), "Dump path: /data/dumps/1234.dmp\nDump failed: no dump was written\n");
}

// `child` and then a crash, in a child process (the handler is process-wide and the crash ends
// the process), its standard output in `outFile`. What it printed and how it ended.
struct ChildRun {
    std::string out;
    int status = 0;
};
ChildRun crashIn(const std::function<void()>& child, const std::string& outFile) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        child();
        raise(SIGSEGV);
        _exit(2);  // not reached
    }
    ChildRun run;
    waitpid(pid, &run.status, 0);
    std::ifstream in(outFile);
    std::stringstream text;
    text << in.rdbuf();
    run.out = text.str();
    return run;
}

// The set-up calls, then a crash. Returns what the child printed: its own lines and the call-back's.
std::string crashAfter(const std::function<void()>& setUp, const std::string& outFile) {
    return crashIn([&] {
        setUp();
        const std::string reported = "reported: " + crashDumpDirectory() + "\n";
        if (write(1, reported.data(), reported.size()) < 0) _exit(3);
    }, outFile).out;
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CrashHandlerSetup, AfterTenSetUpCallsTheDumpAndItsSessionLogGoWhereTheGameSays) {
    testsupport::TempDir root;
    std::vector<std::string> dirs;
    for (int i = 0; i < 10; ++i) {
        dirs.push_back(root.path() + "/dumps-" + std::to_string(i));
        std::filesystem::create_directories(dirs.back());
    }
    const std::string out = crashAfter([&] { for (const auto& d : dirs) setUpCrashHandler(d); },
                                       root.path() + "/out.txt");
    EXPECT_NE(out.find("reported: " + dirs.back() + "\n"), std::string::npos) << out;
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(filesIn(dirs[i]).empty()) << dirs[i];
    const auto files = filesIn(dirs.back());
    ASSERT_EQ(files.size(), 2u) << out;
    const std::string stem = files[0].substr(0, files[0].size() - 4);
    EXPECT_EQ(files, (std::vector<std::string>{stem + ".dmp", stem + ".vqr"}));
    EXPECT_NE(out.find("Dump path: " + dirs.back() + "/" + stem + ".dmp\n"), std::string::npos) << out;
}

TEST(CrashHandlerSetup, ADirectoryWithAZeroCharacterChangesNothingAndThePathIsReportedTruly) {
    testsupport::TempDir root;
    const std::string good = root.path() + "/dumps";
    std::filesystem::create_directories(good);
    const std::string cut = root.path() + "/cut";  // what the system would see of the bad text
    const std::string bad = cut + std::string(1, '\0') + "/more";
    const std::string out = crashAfter([&] {
        setUpCrashHandler(good);
        setUpCrashHandler(bad);
    }, root.path() + "/out.txt");
    EXPECT_NE(out.find("reported: " + good + "\n"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(cut)) << "nothing written at the text before the zero";
    const auto files = filesIn(good);
    ASSERT_EQ(files.size(), 2u) << out;
    EXPECT_NE(out.find("Dump path: " + good + "/" + files[0] + "\n"), std::string::npos) << out;
}

// What the crash handler allocates, told by the handler it hands the signal on to.
long gAllocationsBeforeCrash = 0;

void reportAllocationsAndExit(int) {
    char line[64] = "allocations in the handler: ";
    std::size_t at = std::strlen(line);
    long n = alloc_counter::allocations().load() - gAllocationsBeforeCrash;
    if (n < 0) n = 0;
    char digits[24];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0) line[at++] = digits[--count];
    line[at++] = '\n';
    if (write(1, line, at) < 0) _exit(3);
    _exit(0);
}

// A first run on a phone: the host names a folder inside its files folder that is not there yet,
// and the game crashes before any input reached it (no session log was made by then).
TEST(CrashHandlerSetup, AFirstRunsCrashBeforeAnyInputLeavesADumpAndItsLogInAFolderMadeForThem) {
    testsupport::TempDir root;
    const std::string dir = root.path() + "/files/crashes";  // neither folder exists
    const ChildRun run = crashIn([&] {
        struct sigaction before {};
        before.sa_handler = &reportAllocationsAndExit;
        sigemptyset(&before.sa_mask);
        sigaction(SIGSEGV, &before, nullptr);
        setUpCrashHandler(dir);
        gAllocationsBeforeCrash = alloc_counter::allocations().load();
    }, root.path() + "/out.txt");
    const std::string& out = run.out;
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << out;

    ASSERT_TRUE(std::filesystem::is_directory(dir)) << out;
    const auto files = filesIn(dir);
    ASSERT_EQ(files.size(), 2u) << out;
    const std::string stem = files[0].substr(0, files[0].size() - 4);
    EXPECT_EQ(files, (std::vector<std::string>{stem + ".dmp", stem + ".vqr"}));
    EXPECT_NE(out.find("Dump path: " + dir + "/" + stem + ".dmp\n"), std::string::npos) << out;
    std::ifstream vqr(dir + "/" + stem + ".vqr");
    std::stringstream log;
    log << vqr.rdbuf();
    EXPECT_NE(log.str().find("\nseed 1\n"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("# crash at frame 0, signal 11\n"), std::string::npos) << log.str();
    if (alloc_counter::kAllocationsCounted) {
        EXPECT_NE(out.find("allocations in the handler: 0\n"), std::string::npos) << out;
    }
}

}  // namespace
