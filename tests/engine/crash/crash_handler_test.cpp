// The crash handler end to end: a helper program installs it and crashes; the test checks how the
// program ended, what it printed, the dump it left (with our own parser) and what the standard
// minidump reader makes of that dump with symbols from dump_syms.

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "child_process.h"
#include "emulator.h"
#include "crash_test_support.h"
#include "minidump_reader.h"
#include "vq/crash.h"

namespace fs = std::filesystem;
using namespace vqtest;

namespace {

const std::string kHelper = VQ_CRASH_HELPER;
// Minidump stream types that the parameterised crash test looks for one by one, so that a failure
// names the missing type.
constexpr std::uint32_t kExpectedStreams[] = {3, 4, 5, 6, 7, 15, 16};

// The helper takes the dump directory and the mode as its two arguments. A test can pass another
// program path to run a copy of the helper.
ChildResult runHelper(const std::string& dir, const std::string& mode, const std::string& helper = kHelper) {
    return runProgram(testsupport::builtProgram({helper, dir, mode}));
}

// By the signal itself when nothing handled it before the crash handler; otherwise the previous
// handler decides (under AddressSanitizer that is its own report and exit code 1).
void expectEndedBy(const ChildResult& run, int signal) {
    // A failed ASSERT leaves only this function, so the calling test carries on with its own
    // checks.
    ASSERT_TRUE(run.started);
    const auto previous = run.linesAfter("previous: ");
    ASSERT_EQ(previous.size(), 1u) << run.describe();
    if (previous[0] == "default") {
        EXPECT_TRUE(run.diedOfSignal(signal)) << "expected signal " << signal << ", got " << run.describe();
    } else {
        // The exact ending belongs to the previous handler, so only a successful exit is ruled
        // out.
        EXPECT_FALSE(run.exitedWith(0)) << run.describe();
    }
}

// The one dump in `dir`, checked against what the call-back printed.
std::string theOneDump(const std::string& dir, const ChildResult& run) {
    const auto dumps = dumpFilesIn(dir);
    // ASSERT macros need a void function, so a wrong count is reported with EXPECT and an empty
    // string is returned before dumps[0] is touched.
    EXPECT_EQ(dumps.size(), 1u) << run.describe();
    if (dumps.size() != 1) return "";
    EXPECT_TRUE(looksLikeDumpName(baseName(dumps[0]))) << dumps[0];
    // Comparing whole one-element lists also catches a call-back that ran twice or printed a path
    // other than that of the file found.
    EXPECT_EQ(run.linesAfter("Dump path: "), std::vector<std::string>{dumps[0]}) << run.describe();
    EXPECT_EQ(run.linesAfter("Dump info: "), std::vector<std::string>{"succeeded=1 context=ok"});
    return dumps[0];
}

// Prepares symbol files for the helper and libc once per suite, which walk() then combines with a
// dump. CrashKindTest inherits the static members, so each of the two suites fills them anew and
// deletes the folder at its end.
class CrashDumpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        toolsError_ = minidumpToolsError();
        // Stopping here leaves symbols_ null, which is why walk() looks at toolsError_ before it
        // uses the folder.
        if (!toolsError_.empty()) return;
        symbols_ = new TempDir();
        helperId_ = makeSymbols(kHelper, symbols_->path());
        // libc's call frame information lets the walk get from abort() back to the helper
        // instead of guessing by stack scanning.
        Dl_info libc{};
        // Asks the loader which file this process has abort() from. The symbols help the walk only
        // when the helper loads the same libc.
        if (dladdr(reinterpret_cast<void*>(&abort), &libc) != 0 && libc.dli_fname != nullptr) {
            libcId_ = makeSymbols(realPath(libc.dli_fname), symbols_->path());
        } else {
            // Takes the form that walk() recognises as a failure, a text starting with "error:" in
            // place of an id.
            libcId_ = "error: libc not found";
        }
    }
    static void TearDownTestSuite() {
        delete symbols_;
        symbols_ = nullptr;
    }

    // Fails (never skips) when the tools are not there: a missing reader must not look like a pass.
    StackWalk walk(const std::string& dump) {
        // Each failure is both recorded here and returned in the error field, so that callers can
        // assert on that field and stop before they read any frames.
        StackWalk none;
        if (!toolsError_.empty()) {
            ADD_FAILURE() << toolsError_;
            none.error = toolsError_;
            return none;
        }
        for (const std::string* id : {&helperId_, &libcId_}) {
            // rfind with position 0 can match only at the start, which makes it a prefix test. The
            // same idiom is used on function names further down.
            if (id->rfind("error:", 0) == 0) {
                ADD_FAILURE() << *id;
                none.error = *id;
                return none;
            }
        }
        return stackWalk(dump, symbols_->path());
    }

    // GoogleTest builds a new fixture object for each test, so each one starts with its own dump
    // directory.
    TempDir dir_;
    static inline std::string toolsError_;
    static inline std::string helperId_;
    static inline std::string libcId_;
    static inline TempDir* symbols_ = nullptr;
};

// One way for the helper to crash and what the dump and the stack walk must then show. The mode is
// both the helper's argument and the last part of the test's name.
struct CrashCase {
    const char* mode;
    int signal;
    const char* reason;     // how minidump_stackwalk names it, up to the first space
    std::size_t crashFrame;  // vq_test_crash_here must be at or above this frame
    bool faultAtIp;          // the fault address is the instruction's (FPE, ILL)
    bool sent;               // raised, not a fault: no address, si_code SI_TKILL
    std::uint64_t faultAddress;  // expected exactly, when not 0 and not faultAtIp
};

// Lets GoogleTest print the mode in its messages instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const CrashCase& c) { return os << c.mode; }

// A real fault stops in the crashing function itself, so it must be frame 0. A signal sent by
// abort or raise is delivered further down in libc, so the function may lie as deep as frame 4.
// The bus case fixes no address, and its 0 turns the address check off.
std::vector<CrashCase> crashCases() {
    std::vector<CrashCase> cases{{"segv", SIGSEGV, "SIGSEGV", 0, false, false, 0x1234},
                                 {"abort", SIGABRT, "SIGABRT", 4, false, true, 0},
                                 {"raise", SIGSEGV, "SIGSEGV", 4, false, true, 0},
                                 {"ill", SIGILL, "SIGILL", 0, true, false, 0},
                                 {"bus", SIGBUS, "SIGBUS", 0, false, false, 0},
                                 {"thread", SIGSEGV, "SIGSEGV", 0, false, false, 0x1234}};
#if defined(__x86_64__)
    // ARM64 has no arithmetic fault: a division by zero there gives 0.
    cases.push_back({"fpe", SIGFPE, "SIGFPE", 0, true, false, 0});
#endif
    // qemu-user refuses seccomp filters (they would bind the emulator), so a refused
    // process_vm_readv can only be shown on a real CPU.
    if (!testsupport::runsUnderEmulator()) cases.push_back({"sandboxed", SIGSEGV, "SIGSEGV", 0, false, false, 0x1234});
    return cases;
}

// CrashDumpTest already derives from Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class CrashKindTest : public CrashDumpTest, public ::testing::WithParamInterface<CrashCase> {};

// Examines one crash from several sides: how the process ended, what the call-back reported, what
// our parser reads from the file, and what the standard tools make of it with symbols. The ASSERTs
// guard values that later checks dereference.
TEST_P(CrashKindTest, WritesOneDumpThatReadersUnderstandAndStillDies) {
    const CrashCase& c = GetParam();
    const ChildResult run = runHelper(dir_.path(), c.mode);
    expectEndedBy(run, c.signal);
    // Without proof that the call was refused, this case could pass through the ordinary way of
    // copying the stack and show nothing new.
    if (std::string(c.mode) == "sandboxed") {
        // The stack is then copied by write() straight from memory; the checks below see it.
        ASSERT_EQ(run.linesAfter("vm_readv: "), std::vector<std::string>{"refused"}) << run.describe();
    }
    const std::string dump = theOneDump(dir_.path(), run);
    ASSERT_FALSE(dump.empty());

    // Our own reading of the layout.
    MinidumpFile file(dump);
    ASSERT_EQ(file.error(), "");
    // Only the low 16 bits are the format's version. The high half is left to the program that
    // writes the dump.
    EXPECT_EQ(file.version() & 0xFFFF, 0xA793u);
    for (std::uint32_t type : kExpectedStreams) EXPECT_TRUE(file.hasStream(type)) << "stream " << type;
    EXPECT_EQ(file.processorArchitecture, kDumpCpu.architecture);
    EXPECT_EQ(file.platformId, 0x8201u);
    EXPECT_EQ(file.processId, static_cast<std::uint32_t>(run.pid));
    // The dump holds the crashing thread alone, even in the mode where the main thread exists
    // beside it.
    ASSERT_EQ(file.threads.size(), 1u);
    ASSERT_TRUE(file.exception.has_value());
    const DumpThread& thread = file.threads[0];
    EXPECT_EQ(file.exception->code, static_cast<std::uint32_t>(c.signal));
    EXPECT_EQ(file.exception->threadId, thread.id);
    // Equal offsets mean that the thread and the exception share one stored context, so the two
    // cannot disagree.
    EXPECT_EQ(file.exception->context.rva, thread.context.rva);
    // On Linux the main thread's id equals the process id, so comparing the two tells which thread
    // was dumped.
    if (std::string(c.mode) == "thread") {
        EXPECT_NE(thread.id, static_cast<std::uint32_t>(run.pid)) << "the crashing thread is not the main one";
    } else {
        EXPECT_EQ(thread.id, static_cast<std::uint32_t>(run.pid));
    }

    const auto regs = file.registers(thread.context);
    ASSERT_TRUE(regs.has_value());
    // Masking lets further flag bits be set, as long as all bits of this CPU's flag are there.
    EXPECT_EQ(regs->flags & kDumpCpu.contextFlag, kDumpCpu.contextFlag) << "this CPU's context";
    if (c.faultAtIp) {
        EXPECT_EQ(file.exception->address, regs->pc);
    }
    // A sent signal has no fault address. SI_TKILL is negative on Linux, so the stored field is
    // turned back into a signed number before comparing.
    if (c.sent) {
        EXPECT_EQ(file.exception->address, 0u);
        EXPECT_EQ(static_cast<std::int32_t>(file.exception->flags), SI_TKILL);
    }
    if (c.faultAddress != 0) {
        EXPECT_EQ(file.exception->address, c.faultAddress);
        EXPECT_EQ(file.regionAt(c.faultAddress), nullptr) << "the memory map has the wild address mapped";
    }
    // The memory map agrees with what happened: the crash site is executable code, the stack
    // is read-write.
    ASSERT_NE(file.regionAt(regs->pc), nullptr);
    EXPECT_TRUE(file.regionAt(regs->pc)->protect == 0x20 || file.regionAt(regs->pc)->protect == 0x40);
    ASSERT_NE(file.regionAt(regs->sp), nullptr);
    EXPECT_EQ(file.regionAt(regs->sp)->protect, 0x04u);

    // The stack copy starts at (or just below) the stack pointer and holds real frames: with frame
    // pointers, the word above the saved frame pointer is a return address into the helper.
    EXPECT_LE(thread.stackStart, regs->sp);
    // Together with the check above, this places the stack pointer inside the copied range, whose
    // end is exclusive.
    EXPECT_GT(thread.stackStart + thread.stack.size, regs->sp);
    const DumpModule* helper = nullptr;
    // Keeps the address of the list entry, because the results of moduleAt() are compared with it
    // as pointers below.
    for (const auto& m : file.modules) {
        if (m.name == realPath(kHelper)) helper = &m;
    }
    ASSERT_NE(helper, nullptr) << "helper binary not in the module list";
    EXPECT_EQ(helper->cvType, "RSDS");
    EXPECT_EQ(helper->debugFile, baseName(kHelper));
    // Holds only for faults in the helper's own code, since a sent signal leaves the program
    // counter in libc. The saved frame pointer takes 8 bytes, so the return address is read at fp
    // + 8.
    if (c.crashFrame == 0) {
        EXPECT_EQ(file.moduleAt(regs->pc), helper) << "crash site outside the helper";
        const auto returnAddress = file.stackWord(thread, regs->fp + 8);
        ASSERT_TRUE(returnAddress.has_value()) << "frame pointer outside the stack copy";
        EXPECT_EQ(file.moduleAt(*returnAddress), helper);
    }

    // The standard reader, with symbols from dump_syms.
    const StackWalk walk = this->walk(dump);
    ASSERT_EQ(walk.error, "");
    EXPECT_EQ(walk.os, "Linux");
    EXPECT_EQ(walk.cpu, kDumpCpu.walkerName);
    // The reader may add a detail after the signal name, so the text is cut at the first space.
    // Without a space, find gives npos and substr keeps the whole text.
    EXPECT_EQ(walk.crashReason.substr(0, walk.crashReason.find(' ')), c.reason) << walk.raw;
    if (c.faultAddress != 0) {
        EXPECT_EQ(std::stoull(walk.crashAddress, nullptr, 16), c.faultAddress) << walk.raw;
    }
    // Looks for the first frame whose name begins with the function, so a parameter list after the
    // name does no harm. When none matches, the index ends at the frame count and the ASSERT stops
    // the test.
    std::size_t at = 0;
    while (at < walk.frames.size() && walk.frames[at].function.rfind("vq_test_crash_here", 0) != 0) ++at;
    ASSERT_LT(at, walk.frames.size()) << "vq_test_crash_here not on the stack:\n" << walk.raw;
    EXPECT_LE(at, c.crashFrame) << walk.raw;
    EXPECT_EQ(walk.frames[at].module, baseName(kHelper));
    bool idMatches = false;
    for (const auto& m : walk.modules) {
        // The size check comes first because m[4] is read. The id has to agree in three places:
        // the symbol file, the walker's module list and our own parser.
        if (m.size() > 4 && m[1] == baseName(kHelper)) idMatches = m[4] == helperId_ && helper->debugId == helperId_;
    }
    EXPECT_TRUE(idMatches) << "module id differs from dump_syms' " << helperId_ << ":\n" << walk.raw;

    // The other standard reader reads the whole file.
    const ChildResult dumped = runProgram({minidumpTool("minidump_dump"), dump});
    EXPECT_TRUE(dumped.exitedWith(0)) << dumped.describe();
}

// The mode becomes part of the test name, and GoogleTest allows only letters, digits and
// underscores there. A mode with a hyphen, such as "two-threads", therefore cannot join this list
// as it stands.
INSTANTIATE_TEST_SUITE_P(
    Signals, CrashKindTest,
    ::testing::ValuesIn(crashCases()),
    [](const ::testing::TestParamInfo<CrashCase>& test) { return std::string(test.param.mode); });

#if defined(__aarch64__)
// In this mode the helper faults with a known pattern in its registers, so a register saved in the
// wrong slot shows up as a wrong number.
TEST_F(CrashDumpTest, TheArm64ContextHoldsEveryRegisterAtTheFault) {
    const ChildResult run = runHelper(dir_.path(), "registers");
    expectEndedBy(run, SIGSEGV);
    const std::string dump = theOneDump(dir_.path(), run);
    ASSERT_FALSE(dump.empty());
    MinidumpFile file(dump);
    ASSERT_EQ(file.error(), "");
    ASSERT_TRUE(file.exception.has_value());
    EXPECT_EQ(file.exception->address, 0x1234u);
    const auto regs = file.registers(file.exception->context);
    ASSERT_TRUE(regs.has_value());
    EXPECT_EQ(regs->flags, 0x00400007u) << "control, integer and FP/SIMD registers";
    // x0 holds the address that faulted, and x1 to x28 hold 0x100 plus their number, so x5 must
    // read 0x105. x18 is left out because the ABI sets it aside as the platform register.
    EXPECT_EQ(regs->x[0], 0x1234u);
    for (int i = 1; i <= 28; ++i) {
        if (i != 18) {
            EXPECT_EQ(regs->x[i], 0x100u + i) << "x" << i;
        }
    }
    for (int i = 0; i < 32; ++i) {
        // The multiplication copies one byte into all eight: for v1 the byte is 0x41 and each half
        // reads 0x4141414141414141. The largest byte is 0x5F, so nothing carries into its
        // neighbour.
        const std::uint64_t bytes = 0x0101010101010101ull * (0x40u + i);
        EXPECT_EQ(regs->v[i], std::make_pair(bytes, bytes)) << "v" << i;
    }
    EXPECT_EQ(regs->cpsr & 0xF, 0u) << "user mode (EL0)";
    EXPECT_EQ(regs->fp, regs->x[29]);
    // The return address in lr and the crash site are both in the helper's code.
    const DumpModule* site = file.moduleAt(regs->pc);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->name, realPath(kHelper));
    EXPECT_EQ(file.moduleAt(regs->x[30]), site);

    const StackWalk walk = this->walk(dump);
    ASSERT_EQ(walk.error, "");
    ASSERT_FALSE(walk.frames.empty());
    EXPECT_EQ(walk.frames[0].function, "vq_test_crash_with_known_registers") << walk.raw;
}
#endif

TEST_F(CrashDumpTest, TwoThreadsCrashingAtOnceLeaveOneWholeDump) {
    // Which thread reaches the handler first is up to the scheduler, so the race is run five
    // times. Each round has its own directory because theOneDump() accepts only a single file.
    for (int round = 0; round < 5; ++round) {
        TempDir dir;
        const ChildResult run = runHelper(dir.path(), "two-threads");
        expectEndedBy(run, SIGSEGV);
        const std::string dump = theOneDump(dir.path(), run);
        ASSERT_FALSE(dump.empty());
        MinidumpFile file(dump);
        ASSERT_EQ(file.error(), "");
        ASSERT_EQ(file.threads.size(), 1u);
        ASSERT_TRUE(file.exception.has_value());
        EXPECT_EQ(file.exception->address, 0x1234u);
        // Whichever thread wins the race, it must not be the main one.
        EXPECT_NE(file.threads[0].id, static_cast<std::uint32_t>(run.pid));
    }
}

// The recursion uses up the thread's stack, so the handler has no room there and can only run on a
// separate signal stack.
TEST_F(CrashDumpTest, StackOverflowIsDumpedFromTheAlternateStack) {
    const ChildResult run = runHelper(dir_.path(), "overflow");
    expectEndedBy(run, SIGSEGV);
    const std::string dump = theOneDump(dir_.path(), run);
    ASSERT_FALSE(dump.empty());
    MinidumpFile file(dump);
    ASSERT_EQ(file.error(), "");
    ASSERT_EQ(file.threads.size(), 1u);
    EXPECT_GT(file.threads[0].stack.size, 0u) << "the overflowed stack is still worth copying";
    const StackWalk walk = this->walk(dump);
    ASSERT_EQ(walk.error, "");
    ASSERT_FALSE(walk.frames.empty());
    EXPECT_EQ(walk.frames[0].function.rfind("vq_test_recurse", 0), 0u) << walk.raw;
}

// Nothing crashes in this mode: the program exits normally, the file has no exception record and
// the walker therefore names no crash reason.
TEST_F(CrashDumpTest, DumpOnDemandHasTheCallingThreadAndNoException) {
    const ChildResult run = runHelper(dir_.path(), "now");
    EXPECT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(run.linesAfter("result: "), std::vector<std::string>{"1"});
    const std::string dump = theOneDump(dir_.path(), run);
    ASSERT_FALSE(dump.empty());
    MinidumpFile file(dump);
    ASSERT_EQ(file.error(), "");
    EXPECT_FALSE(file.exception.has_value());
    ASSERT_EQ(file.threads.size(), 1u);
    EXPECT_EQ(file.threads[0].id, static_cast<std::uint32_t>(run.pid));
    const StackWalk walk = this->walk(dump);
    ASSERT_EQ(walk.error, "");
    EXPECT_EQ(walk.crashReason, "") << walk.raw;
    ASSERT_FALSE(walk.frames.empty());
    // The registers are captured inside the call itself, so writeDumpNow is the top frame, and the
    // walk must still get from there back to main.
    EXPECT_EQ(walk.frames[0].function.find("vq::CrashHandler::writeDumpNow"), 0u) << walk.raw;
    const bool reachesMain = std::any_of(walk.frames.begin(), walk.frames.end(),
                                         [](const StackFrame& f) { return f.function == "main"; });
    EXPECT_TRUE(reachesMain) << walk.raw;
}

// The previous handler prints the signal number, 11 for SIGSEGV, and the program ends with code
// 42. That code shows that the earlier handler had the last word.
TEST_F(CrashDumpTest, HandsTheCrashOnToThePreviousHandlerAfterTheDump) {
    const ChildResult run = runHelper(dir_.path(), "chained");
    EXPECT_TRUE(run.exitedWith(42)) << run.describe();
    EXPECT_EQ(run.linesAfter("previous handler ran: "), std::vector<std::string>{"11"});
    // The order of the two lines in the output shows that the dump was reported before the earlier
    // handler got its turn.
    EXPECT_LT(run.out.find("Dump path: "), run.out.find("previous handler ran")) << run.out;
    const std::string dump = theOneDump(dir_.path(), run);
    EXPECT_EQ(MinidumpFile(dump).error(), "");
}

// The target folder does not exist, so no file can be created. The call-back must still run, with
// the path that was tried and succeeded=0, and the process must end as in any other crash.
TEST_F(CrashDumpTest, AFailedDumpIsReportedAsFailedAndTheProcessStillDies) {
    const std::string missing = dir_.path() + "/no-such-folder";
    const ChildResult run = runHelper(missing, "segv");
    expectEndedBy(run, SIGSEGV);
    const auto paths = run.linesAfter("Dump path: ");
    ASSERT_EQ(paths.size(), 1u) << run.describe();
    EXPECT_EQ(paths[0].rfind(missing + "/", 0), 0u) << paths[0];
    EXPECT_TRUE(looksLikeDumpName(baseName(paths[0]))) << paths[0];
    EXPECT_EQ(run.linesAfter("Dump info: "), std::vector<std::string>{"succeeded=0 context=ok"});
    EXPECT_TRUE(dumpFilesIn(dir_.path()).empty());
}

TEST_F(CrashDumpTest, AHandlerThatIsGoneWritesNothing) {
    const ChildResult run = runHelper(dir_.path(), "uninstalled");
    expectEndedBy(run, SIGSEGV);
    // A failed dump still reports a path, so the absence of this line shows that the call-back was
    // not run at all.
    EXPECT_TRUE(run.linesAfter("Dump path: ").empty()) << run.describe();
    EXPECT_TRUE(dumpFilesIn(dir_.path()).empty());
}

// Two handlers are active with a folder each, and a crash must leave its dump in the newer one's
// folder only. theOneDump() does the checking there, so its result is not needed.
TEST_F(CrashDumpTest, TheNewestHandlerTakesTheDump) {
    const ChildResult run = runHelper(dir_.path(), "nested");
    expectEndedBy(run, SIGSEGV);
    EXPECT_TRUE(dumpFilesIn(dir_.path() + "/older").empty());
    theOneDump(dir_.path() + "/newer", run);
}

TEST_F(CrashDumpTest, ModuleNamesKeepNonAsciiPaths) {
    // The dump stores names as UTF-16; run a copy of the helper from a folder named in UTF-8.
    const std::string folder = dir_.path() + "/b\xC3\xBC" "cher-\xE2\x82\xAC-\xF0\x9F\x8D\x89";
    // The name mixes characters of two, three and four UTF-8 bytes. The four-byte one needs a
    // surrogate pair in UTF-16, which a conversion limited to single units would get wrong.
    fs::create_directories(folder);
    const std::string copy = folder + "/vq_crash_helper";
    fs::copy_file(kHelper, copy);
    // The dumps go to a plain folder, so only the module's own path puts the conversion to the
    // test.
    const std::string dumps = dir_.path() + "/dumps";
    fs::create_directories(dumps);
    const ChildResult run = runHelper(dumps, "now", copy);
    EXPECT_TRUE(run.exitedWith(0)) << run.describe();
    const std::string dump = theOneDump(dumps, run);
    MinidumpFile file(dump);
    ASSERT_EQ(file.error(), "");
    const bool found = std::any_of(file.modules.begin(), file.modules.end(),
                                   [&](const DumpModule& m) { return m.name == realPath(copy); });
    EXPECT_TRUE(found) << "no module named " << copy;
}

}  // namespace

namespace {

bool hasModuleEndingWith(const MinidumpFile& file, const std::string& tail) {
    return std::any_of(file.modules.begin(), file.modules.end(), [&](const DumpModule& m) {
        // The size is compared first because the subtraction is unsigned and would wrap around for
        // a name shorter than the tail.
        return m.name.size() >= tail.size() && m.name.compare(m.name.size() - tail.size(), tail.size(), tail) == 0;
    });
}

// A file that cannot be opened gives an empty string, so a missing file shows up as a mismatch in
// the caller's comparison.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string withExtension(const std::string& dump, const std::string& extension) {
    // Replaces the last three characters and keeps the dot before them, so it suits only
    // three-letter extensions, and the new one is passed without its dot.
    return dump.substr(0, dump.size() - 3) + extension;
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted to make lists
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(CrashDumpTest, ThousandsOfMappedDataFilesLeaveRoomForEveryLibrary) {
    const ChildResult run = runHelper(dir_.path(), "many-files");
    expectEndedBy(run, SIGSEGV);
    // Confirms that all 2000 files were really mapped. Otherwise the module list would never be
    // put under pressure and the test would prove nothing.
    ASSERT_EQ(run.linesAfter("mapped: "), std::vector<std::string>{"2000"}) << run.describe();
    const std::string dump = theOneDump(dir_.path(), run);
    MinidumpFile file(dump);
    ASSERT_EQ(file.error(), "");
    EXPECT_TRUE(hasModuleEndingWith(file, "/vq_crash_helper"));
    // The leading slash makes the tail match a whole file name instead of the end of a longer one.
    EXPECT_TRUE(hasModuleEndingWith(file, "/libc.so.6"));
    EXPECT_FALSE(hasModuleEndingWith(file, "/data-0")) << "a data file is no module";

    const StackWalk stack = walk(dump);
    ASSERT_EQ(stack.error, "") << stack.raw;
    // The third frame is the interesting one, because the walk can name libc there only if the
    // library kept its place in the module list.
    ASSERT_GE(stack.frames.size(), 3u) << stack.raw;
    EXPECT_EQ(stack.frames[0].function.rfind("vq_test_crash_here", 0), 0u) << stack.raw;
    EXPECT_EQ(stack.frames[1].function.rfind("main", 0), 0u) << stack.raw;
    EXPECT_EQ(stack.frames[2].module, "libc.so.6") << "main is called from libc\n" << stack.raw;
}

// Writing beyond the file size limit raises SIGXFSZ, which kills a process by default. The handler
// has to turn that into an ordinary failed dump, so that the program still ends by its original
// SIGSEGV.
TEST_F(CrashDumpTest, AFileSizeLimitGivesAFailedDumpAndNoFileNotADeathBySigxfsz) {
    const ChildResult run = runHelper(dir_.path(), "fsize");
    expectEndedBy(run, SIGSEGV);
    EXPECT_FALSE(run.diedOfSignal(SIGXFSZ)) << run.describe();
    EXPECT_EQ(run.linesAfter("Dump info: "), std::vector<std::string>{"succeeded=0 context=ok"}) << run.describe();
    EXPECT_TRUE(dumpFilesIn(dir_.path()).empty()) << "the torn dump is removed";
}

TEST_F(CrashDumpTest, TheCompanionFileLiesBesideTheDumpUnderTheSameName) {
    const ChildResult run = runHelper(dir_.path(), "companion");
    expectEndedBy(run, SIGSEGV);
    const std::string dump = theOneDump(dir_.path(), run);
    // The text comes from the helper's companion writer and shows that it was told of a crash and
    // of the signal, 11.
    EXPECT_EQ(readAll(withExtension(dump, "vqr")), "companion: crashed=1 signal=11\n");
    // The dump and its companion are the only two files, so nothing temporary is left behind.
    EXPECT_EQ(filesIn(dir_.path()).size(), 2u);
}

// The second fault strikes when the dump is already complete, so it is still reported with
// succeeded=1. The half-written companion must go, which leaves the dump as the only file.
TEST_F(CrashDumpTest, ACrashWhileWritingTheCompanionKeepsTheDumpAndRemovesTheHalfFile) {
    const ChildResult run = runHelper(dir_.path(), "companion-faults");
    expectEndedBy(run, SIGSEGV);
    const std::string dump = theOneDump(dir_.path(), run);  // reported as written
    EXPECT_EQ(MinidumpFile(dump).error(), "");
    EXPECT_EQ(filesIn(dir_.path()), std::vector<std::string>{baseName(dump)}) << "no half-written .vqr";
}

// In this process, on demand: where the dumps go after the directory changes, and the texts no
// file name can hold.
TEST(CrashHandlerDirectory, AMovedHandlerDumpsIntoItsLastDirectoryAndRefusesAZeroByte) {
    TempDir dir;
    for (const char* name : {"first", "second", "third"}) fs::create_directories(dir.path() + "/" + name);
    struct Seen {
        std::string path;
        bool succeeded = false;
    } seen;
    // The lambda captures nothing and so converts to a plain function pointer. Its results travel
    // through the context pointer to seen, which is declared before the handler and therefore
    // outlives it.
    auto remember = [](const char* path, void* context, bool succeeded) {
        auto* s = static_cast<Seen*>(context);
        s->path = path;
        s->succeeded = succeeded;
        return succeeded;
    };
    vq::CrashHandler handler(dir.path() + "/first", remember, &seen);
    ASSERT_TRUE(handler.isInstalled());
    // Two moves without a dump in between show that the last directory counts, not the first or
    // the one after it.
    EXPECT_TRUE(handler.setDirectory(dir.path() + "/second"));
    EXPECT_TRUE(handler.setDirectory(dir.path() + "/third"));
    // The zero byte is built as a one-character string because a plain literal would end at it.
    // The refused call must leave the earlier directory in force.
    const std::string withZero = dir.path() + "/second" + std::string(1, '\0') + "x";
    EXPECT_FALSE(handler.setDirectory(withZero));
    EXPECT_EQ(handler.directory(), dir.path() + "/third");

    ASSERT_TRUE(handler.writeDumpNow());
    EXPECT_TRUE(seen.succeeded);
    // The path given to the call-back must be the one file in the third folder, and the other two
    // folders stay empty.
    EXPECT_EQ(dumpFilesIn(dir.path() + "/third"), std::vector<std::string>{seen.path});
    EXPECT_TRUE(dumpFilesIn(dir.path() + "/first").empty());
    EXPECT_TRUE(dumpFilesIn(dir.path() + "/second").empty());

    vq::CrashHandler refused(withZero, remember, &seen);
    EXPECT_FALSE(refused.isInstalled()) << "the system would read a shorter path";
    // The first handler is still installed at this point, so the false has to come from the
    // refused object and not from a lack of handlers.
    EXPECT_FALSE(refused.writeDumpNow());
}

}  // namespace
