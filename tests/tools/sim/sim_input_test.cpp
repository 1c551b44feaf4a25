// What the sim reads: its command lines, its data folder (shared with no other program) and
// resources that are broken.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulator.h"
#include "settings_file.h"
#include "sim_process.h"

namespace simtest {
namespace {

// The answers (lines with "ok") after the ready line.
std::vector<Json> answers(const Output& o) {
    std::vector<Json> out;
    for (const Json& l : o.lines)
        if (l.is_object() && l.contains("ok")) out.push_back(l);
    return out;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A NUL byte never joins or cuts lines: each line read gets its one answer, and one holding a NUL
// is refused whole.
TEST(SimInput, ANulByteMakesABadLineAndNothingElse) {
    static const char kScript[] = "state\0junk\nstep 1\n#\0\nstep\0 1\nstep 2";
    const std::string script(kScript, sizeof kScript - 1);
    const Output o = run({"--no-jvm"}, script);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const std::vector<Json> a = answers(o);
    ASSERT_EQ(a.size(), 5u) << o.out;
    const Json bad = Json::parse(R"({"ok":false,"error":"the line holds a NUL byte"})");
    EXPECT_EQ(a[0], bad);
    EXPECT_EQ(a[1]["frame"], 3);
    EXPECT_EQ(a[2], bad);
    EXPECT_EQ(a[3], bad);
    EXPECT_EQ(a[4]["frame"], 5);  // the last line, without its newline, still runs
}

// A line past the bound (input with no newline for megabytes, such as /dev/zero) is read no
// further: one answer says so and the run ends, in little memory, without echoing the line.
TEST(SimInput, ALineLongerThanTheBoundEndsTheRunWithOneAnswer) {
    const std::string script = "step 1\n" + std::string(1u << 20, 'x') + "\nstate\n";
    const Output o = run({"--no-jvm"}, script);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const std::vector<Json> a = answers(o);
    ASSERT_EQ(a.size(), 2u) << o.out.substr(0, 400);
    EXPECT_EQ(a[0]["frame"], 3);
    EXPECT_EQ(a[1], Json::parse(R"({"ok":false,"error":"a line longer than 65536 bytes is no command; )"
                                R"(the rest of the input is not read"})"));
    EXPECT_LT(o.out.size(), 4096u);
}

// Under a file size limit of 0 (ulimit -f 0) writes fail rather than kill the sim: it starts, the
// store says it keeps the value for this run only, and the run ends normally.
TEST(SimDataFolder, UnderAFileSizeLimitOfZeroTheRunGoesOnAndSaysWhatIsNotStored) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::vector<std::string> command{"/bin/sh", "-c", "ulimit -f 0 && exec \"$@\"", "sh"};
    for (const std::string& word : testsupport::builtProgram({VQ_SIM_BIN, "--no-jvm", "--data", dir.path()}))
        command.push_back(word);
    const Output o = runCommand(command, "click btnSound\nstate\n");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const std::vector<Json> a = answers(o);
    ASSERT_EQ(a.size(), 2u) << o.out;
    EXPECT_FALSE(a[1]["state"]["localSoundOn"].get<bool>());
    EXPECT_NE(o.out.find("the value is kept for this run only"), std::string::npos) << o.out;
}

// One program at a time on a data folder: a second sim says so in one line and exits 1, and
// starts normally once the first is gone.
TEST(SimDataFolder, ASecondProgramOnTheSameFolderIsRefused) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    int firstPid = 0;
    {
        Session first({"--no-jvm", "--data", dir.path()});
        const Reply r = first.send("state");
        ASSERT_TRUE(r.answer["ok"].get<bool>());
        std::ifstream lock(dir.file("velquar.lock"));
        lock >> firstPid;
        ASSERT_GT(firstPid, 0);

        const Output second = run({"--no-jvm", "--data", dir.path()}, "state\n");
        EXPECT_EQ(second.exitCode, 1);
        EXPECT_EQ(second.out, "");
        EXPECT_EQ(second.err, "velquar-sim: cannot start: the data folder " + dir.path() +
                                  "/ is in use by another program (pid " +
                                  std::to_string(firstPid) + ")\n");
#ifdef VQ_DESKTOP_BIN
        // The desktop program is refused the same way, before it opens a window.
        const std::string err = dir.file("desktop.err");
        // A display named, so that the program gets as far as the data folder.
        const std::string command = "SDL_VIDEODRIVER=dummy " + testsupport::builtProgramPrefix() + "'" +
                                    VQ_DESKTOP_BIN + "' --data '" + dir.path() + "' 2>'" + err +
                                    "' >/dev/null </dev/null";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        std::ifstream errText(err);
        const std::string text((std::istreambuf_iterator<char>(errText)), {});
        // After the log's "desktop: seed N" line.
        const std::string line = "\nvelquar: the data folder " + dir.path() +
                                 "/ is in use by another program (pid " + std::to_string(firstPid) + ")\n";
        EXPECT_TRUE(text.size() >= line.size() && text.compare(text.size() - line.size(), line.size(), line) == 0)
            << text;
#endif
        EXPECT_EQ(first.finish(), 0);
    }
    const Output third = run({"--no-jvm", "--data", dir.path()}, "state\n");
    EXPECT_EQ(third.exitCode, 0) << third.err;
}

// Every key of a large store shows in the snapshot, in the store's order, however many there are
// (a snapshot that searched the object for each key took seconds at this size).
TEST(SimState, ShowsEveryKeyOfALargeStoreInOrder) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    constexpr int kKeys = 30000;
    std::string body = "velquar-settings 1\n";
    for (int i = 0; i < kKeys; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%s K%05d %s\n", i % 2 ? "bool" : "int", i,
                      i % 2 ? "true" : std::to_string(i).c_str());
        body += line;
    }
    writeFile(dir.file("settings.vqs"), testsupport::withChecksum(body));
    const Output o = run({"--no-jvm", "--data", dir.path()}, "state\nstate\nstate\n");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const std::vector<Json> a = answers(o);
    ASSERT_EQ(a.size(), 3u);
    const Json& stored = a[2]["state"]["stored"];
    ASSERT_EQ(stored.size(), std::size_t(kKeys));
    int i = 0;
    for (const auto& [key, value] : stored.items()) {
        char want[16];
        std::snprintf(want, sizeof want, "K%05d", i);
        ASSERT_EQ(key, want);
        if (i % 2) EXPECT_EQ(value, true) << key;
        else EXPECT_EQ(value, i) << key;
        ++i;
    }
    EXPECT_EQ(a[0], a[2]);
}

// Fonts that are not fonts: each failing label logs, and the run ends cleanly (in sanitizer
// builds, without a leak reported for the error text SDL keeps per thread).
TEST(SimResources, BadFontsLogAndTheRunEndsCleanly) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string res = dir.file("res");
    std::filesystem::copy(VQ_TEST_RES_DIR, res, std::filesystem::copy_options::recursive);
    int fonts = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(res)) {
        if (f.path().extension() != ".ttf") continue;
        writeFile(f.path().string(), "not a font\n");
        ++fonts;
    }
    ASSERT_GT(fonts, 0);
    const Output o = run({"--no-jvm", "--res", res}, "click btnPlayTap\nwait 1\nstate\n");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "");
    bool fontLogged = false;
    for (const Json& l : o.lines)
        if (l.value("event", "") == "log" && l.value("text", "").find(".ttf") != std::string::npos)
            fontLogged = true;
    EXPECT_TRUE(fontLogged) << o.out;
}

}  // namespace
}  // namespace simtest
