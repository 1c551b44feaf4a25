// Installing and uninstalling in this process: what the handler puts in place and that it gives
// back exactly what was there before.

#include <csignal>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "crash_test_support.h"
#include "vq/crash.h"

using vqtest::TempDir;

namespace {

// Serves as a recognisable address to install and compare; no test here raises the signal.
void customHandler(int, siginfo_t*, void*) {}

// before_ is indexed in this order and the loops over it count to 5, so a signal added here needs
// both enlarged.
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// With a null new action sigaction() only reports the current one. The struct keyword is needed
// because the function has the same name.
struct sigaction actionOf(int signal) {
    struct sigaction a {};
    sigaction(signal, nullptr, &a);
    return a;
}

// SA_RESTORER: libc sets it on every action it installs, SIG_DFL included; not ours to compare.
constexpr int kLibcFlags = 0x04000000;

// SA_SIGINFO says which of the two handler members is meaningful, so only that one is compared,
// after the flags have been found equal. The signal masks are not part of the comparison.
bool sameAction(const struct sigaction& a, const struct sigaction& b) {
    return (a.sa_flags & ~kLibcFlags) == (b.sa_flags & ~kLibcFlags) &&
           ((a.sa_flags & SA_SIGINFO) ? a.sa_sigaction == b.sa_sigaction : a.sa_handler == b.sa_handler);
}

// Reads the setting without changing it. The alternate stack belongs to the calling thread, so
// before and after must be read on the same one.
stack_t altStack() {
    stack_t s{};
    sigaltstack(nullptr, &s);
    return s;
}

// Puts a handler of our own on SIGBUS (so there is something to give back), and restores the
// process's original action at the end.
class SignalInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The original is saved first, then the test's handler goes in, and only then is before_
        // filled. before_[2], for SIGBUS, therefore holds customHandler, which is what
        // uninstalling has to bring back.
        original_ = actionOf(SIGBUS);
        struct sigaction mine {};
        mine.sa_sigaction = customHandler;
        mine.sa_flags = SA_SIGINFO | SA_RESTART;
        sigaction(SIGBUS, &mine, nullptr);
        for (int i = 0; i < 5; ++i) before_[i] = actionOf(kSignals[i]);
        stackBefore_ = altStack();
    }
    // Runs after a failed ASSERT in the test body too, so the process does not keep customHandler.
    void TearDown() override { sigaction(SIGBUS, &original_, nullptr); }

    ::testing::AssertionResult allRestored() const {
        // Stops at the first signal that differs and names it. The number is written before
        // std::hex, so it stays decimal while the flags are hexadecimal.
        for (int i = 0; i < 5; ++i) {
            const auto now = actionOf(kSignals[i]);
            if (!sameAction(now, before_[i])) {
                return ::testing::AssertionFailure() << "signal " << kSignals[i] << " flags " << std::hex << now.sa_flags
                                                     << " (was " << before_[i].sa_flags << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }

    TempDir dir_;
    struct sigaction original_ {};
    struct sigaction before_[5] {};
    stack_t stackBefore_{};
};

TEST_F(SignalInstallTest, InstallsForEveryFatalSignalOnAnAlternateStackAndGivesEverythingBack) {
    {
        vq::CrashHandler handler(dir_.path(), nullptr, nullptr);
        ASSERT_TRUE(handler.isInstalled());
        EXPECT_EQ(handler.directory(), dir_.path());
        const auto ours = actionOf(SIGSEGV);
        // Running on the alternate stack is what lets a stack overflow be handled, as the normal
        // stack has no room left. With all five signals in the mask, a second one is held back
        // while the handler runs.
        for (int s : kSignals) {
            const auto a = actionOf(s);
            EXPECT_TRUE((a.sa_flags & SA_SIGINFO) && (a.sa_flags & SA_ONSTACK)) << "signal " << s;
            EXPECT_EQ(a.sa_sigaction, ours.sa_sigaction) << "signal " << s;
            for (int blocked : kSignals) EXPECT_TRUE(sigismember(&a.sa_mask, blocked)) << s << "/" << blocked;
        }
        EXPECT_NE(ours.sa_sigaction, customHandler);
        const stack_t during = altStack();
        EXPECT_FALSE(during.ss_flags & SS_DISABLE);
        // At least 64 KiB, that is 65536 bytes, for the handler to work in.
        EXPECT_GE(during.ss_size, 64u * 1024u);
    }
    EXPECT_TRUE(allRestored());
    const stack_t after = altStack();
    // Only the disabled bit is compared; the address and size below cover the rest of the setting.
    EXPECT_EQ(after.ss_flags & SS_DISABLE, stackBefore_.ss_flags & SS_DISABLE);
    EXPECT_EQ(after.ss_sp, stackBefore_.ss_sp);
    EXPECT_EQ(after.ss_size, stackBefore_.ss_size);
}

TEST_F(SignalInstallTest, NestedHandlersUninstallOnlyWithTheLastOne) {
    // Created with new so that the older can be destroyed first; scoped objects would go in the
    // opposite order.
    auto* older = new vq::CrashHandler(dir_.path(), nullptr, nullptr);
    auto* newer = new vq::CrashHandler(dir_.path(), nullptr, nullptr);
    ASSERT_TRUE(older->isInstalled() && newer->isInstalled());
    const auto ours = actionOf(SIGSEGV);
    delete older;  // out of order
    // The signal action must survive the first deletion, whichever handler goes, and the one left
    // must still be able to write a dump.
    EXPECT_EQ(actionOf(SIGSEGV).sa_sigaction, ours.sa_sigaction) << "still one handler alive";
    EXPECT_TRUE(newer->writeDumpNow());
    delete newer;
    EXPECT_TRUE(allRestored());
    EXPECT_EQ(vqtest::dumpFilesIn(dir_.path()).size(), 1u);
}

TEST(CrashHandlerCopies, TheDirectoryString) {
    TempDir dir;
    auto text = std::make_unique<std::string>(dir.path());
    vq::CrashHandler handler(*text, nullptr, nullptr);
    // The new text has the same length, so it overwrites the old characters in place before they
    // are freed. A handler that had kept the pointer would report x characters or read freed
    // memory.
    text->assign(text->size(), 'x');  // the caller's characters are released and reused
    text.reset();
    EXPECT_EQ(handler.directory(), dir.path());
    EXPECT_TRUE(handler.writeDumpNow());
    EXPECT_EQ(vqtest::dumpFilesIn(dir.path()).size(), 1u);
}

}  // namespace
