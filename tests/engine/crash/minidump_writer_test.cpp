// Dumps of this very process through writeDumpNow: what goes into the file, and what the
// call-back is told.

#include <algorithm>
#include <filesystem>
#include <set>
#include <ostream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "crash_test_support.h"
#include "minidump_reader.h"
#include "vq/crash.h"

namespace fs = std::filesystem;
using namespace vqtest;

namespace {

// What the call-back was told, kept for the test to look at after writeDumpNow() has returned. It
// reaches remember() through the handler's context pointer, so it is declared before the handler
// and outlives it.
struct Seen {
    int calls = 0;
    std::string path;
    bool succeeded = false;
    bool answer = true;  // what the call-back returns
};

// Copies the path into a string of the test's own, so the checks do not depend on how long the
// handler's characters stay valid. A second call overwrites the path and raises the count.
bool remember(const char* dumpPath, void* context, bool succeeded) {
    auto* seen = static_cast<Seen*>(context);
    ++seen->calls;
    seen->path = dumpPath;
    seen->succeeded = succeeded;
    return seen->answer;
}

TEST(MinidumpWriter, DumpsTheCallingThreadAndTheLoadedModules) {
    TempDir dir;
    Seen seen;
    vq::CrashHandler handler(dir.path(), remember, &seen);
    ASSERT_TRUE(handler.writeDumpNow());
    ASSERT_EQ(seen.calls, 1);
    EXPECT_TRUE(seen.succeeded);
    const auto dumps = dumpFilesIn(dir.path());
    // Compares the whole listing, so it fails for a stray extra file as well as for a path that
    // differs from the one the call-back got.
    ASSERT_EQ(dumps, std::vector<std::string>{seen.path});

    MinidumpFile file(seen.path);
    ASSERT_EQ(file.error(), "");
    // Nothing crashed, so the dump must lack the exception stream (type 6) altogether, not just
    // carry an empty one.
    EXPECT_FALSE(file.exception.has_value());
    EXPECT_FALSE(file.hasStream(6));
    EXPECT_EQ(file.processId, static_cast<std::uint32_t>(getpid()));
    EXPECT_NE(file.osDescription.find("Linux"), std::string::npos) << file.osDescription;
    ASSERT_EQ(file.threads.size(), 1u);
    const DumpThread& thread = file.threads[0];
    // The dump holds the kernel's thread id, which is a different number from a pthread handle.
    EXPECT_EQ(thread.id, static_cast<std::uint32_t>(syscall(SYS_gettid)));
    ASSERT_EQ(file.memory.size(), 1u);
    EXPECT_EQ(file.memory[0].first, thread.stackStart);
    // The memory list and the thread record point at the same bytes in the file: the stack is
    // stored once.
    EXPECT_EQ(file.memory[0].second.rva, thread.stack.rva);

    const auto regs = file.registers(thread.context);
    ASSERT_TRUE(regs.has_value());
    // sp must lie in the half-open range of the copied stack; a copy that ended at sp would hold
    // none of the live frames.
    EXPECT_LE(thread.stackStart, regs->sp);
    EXPECT_GT(thread.stackStart + thread.stack.size, regs->sp);
    const std::string self = realPath("/proc/self/exe");
    // The dump describes this very process, so the address of a function here can be looked up
    // directly in its module list.
    const DumpModule* exe = file.moduleAt(reinterpret_cast<std::uint64_t>(&remember));
    ASSERT_NE(exe, nullptr);
    EXPECT_EQ(exe->name, self);
    EXPECT_EQ(file.moduleAt(regs->pc), exe) << "the registers are this thread's";
    EXPECT_EQ(exe->cvType, "RSDS");
    EXPECT_EQ(exe->debugFile, baseName(self));
    // 32 digits of GUID plus one of age; an age of 0x10 or more would make it longer.
    EXPECT_EQ(exe->debugId.size(), 33u) << "GUID and age";

    bool libc = false;
    std::uint64_t lastEnd = 0;
    // Each module must start at or after the end of the one before, so touching modules pass.
    // Requiring a leading slash keeps pseudo-mappings such as [vdso] out of the list.
    for (const auto& m : file.modules) {
        EXPECT_EQ(m.name.front(), '/') << m.name;
        EXPECT_GE(m.base, lastEnd) << "modules overlap or are out of order: " << m.name;
        EXPECT_GT(m.size, 0u) << m.name;
        lastEnd = m.base + m.size;
        // rfind() with position 0 is a prefix test, so libc.so.6 matches whatever its version
        // suffix.
        if (baseName(m.name).rfind("libc.so", 0) == 0) libc = m.cvType == "RSDS";
    }
    EXPECT_TRUE(libc) << "libc with its build id";
}

// One row of the verdict table; the members are filled by position, so their order matters to the
// list of cases.
struct VerdictCase {
    const char* name;
    bool withCallback;
    bool callbackAnswer;
    bool directoryExists;
    bool expectedResult;
};

// Shown by name in test output.
void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

class DumpVerdict : public ::testing::TestWithParam<VerdictCase> {};

// With a call-back its answer is the result, even when no file was written; without one the result
// is whether the write succeeded.
TEST_P(DumpVerdict, IsTheCallbacksAnswerOrWhetherTheFileWasWritten) {
    const VerdictCase& c = GetParam();
    TempDir dir;
    // The missing subdirectory makes the write fail, and the count of 0 further down shows no dump
    // landed in its parent instead.
    const std::string target = c.directoryExists ? dir.path() : dir.path() + "/missing";
    Seen seen;
    seen.answer = c.callbackAnswer;
    vq::CrashHandler handler(target, c.withCallback ? remember : nullptr, &seen);
    EXPECT_EQ(handler.writeDumpNow(), c.expectedResult);
    EXPECT_EQ(dumpFilesIn(dir.path()).size(), c.directoryExists ? 1u : 0u);
    if (c.withCallback) {
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.succeeded, c.directoryExists);
        // The call-back gets the intended full path even if the file could not be created.
        EXPECT_EQ(seen.path.rfind(target + "/", 0), 0u) << seen.path;
        EXPECT_TRUE(looksLikeDumpName(baseName(seen.path))) << seen.path;
    }
}

// The third row is the telling one: the write fails, the call-back answers true, and true is
// returned. The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DumpVerdict,
    ::testing::Values(VerdictCase{"CallbackSaysNo", true, false, true, false},
                      VerdictCase{"CallbackSaysYes", true, true, true, true},
                      VerdictCase{"CallbackSaysYesToAFailure", true, true, false, true},
                      VerdictCase{"NoCallbackWritten", false, false, true, true},
                      VerdictCase{"NoCallbackNotWritten", false, false, false, false}),
    [](const ::testing::TestParamInfo<VerdictCase>& test) { return std::string(test.param.name); });

// The three dumps come from one process in quick succession, so a name built from the process id
// or a time in seconds alone would collide. The set drops repeated paths, and the directory
// listing shows that no file was overwritten.
TEST(MinidumpWriter, EveryDumpGetsAFileOfItsOwn) {
    TempDir dir;
    Seen seen;
    vq::CrashHandler handler(dir.path() + "/", remember, &seen);  // a trailing slash is fine
    std::set<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(handler.writeDumpNow());
        EXPECT_EQ(seen.path.find("//"), std::string::npos) << seen.path;
        paths.insert(seen.path);
    }
    EXPECT_EQ(paths.size(), 3u);
    EXPECT_EQ(dumpFilesIn(dir.path()).size(), 3u);
}

TEST(MinidumpWriter, AnEmptyDirectoryMeansTheCurrentOne) {
    TempDir dir;
    const fs::path before = fs::current_path();
    // The working directory belongs to the whole process, so it is put back before the final
    // checks.
    fs::current_path(dir.path());
    Seen seen;
    {
        vq::CrashHandler handler("", remember, &seen);
        // An ASSERT here would return at once on failure and leave later tests in the temporary
        // directory.
        EXPECT_TRUE(handler.writeDumpNow());
    }
    fs::current_path(before);
    // The path is checked whole, without baseName(), because no directory part is expected in
    // front of the file name.
    EXPECT_TRUE(looksLikeDumpName(seen.path)) << seen.path;
    EXPECT_EQ(dumpFilesIn(dir.path()).size(), 1u);
}

}  // namespace
