#include "vq/store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "io_fixtures.h"
#include "settings_file.h"
#include "store/store_writer.h"
#include "vq/director.h"
#include "vq/files.h"
#include "vq/platform.h"

namespace {

using vq::test::readAll;
using vq::test::writeAll;

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

using testsupport::withChecksum;

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = vq::test::slashed(tmp);
        ASSERT_FALSE(dir.empty());
        path = dir + "settings.vqs";
        store.close();
        store.open(path);
    }
    void TearDown() override {
        store.close();
        store.setWriteHook({});
        vq::FileUtils::instance().reset();
    }

    // The values most tests start from, written through the store (main and backup).
    void storeSample() {
        store.setInteger("KEY_SELECTED_KNIFE", 3);
        store.setBool("KEY_GAME_SOUND", false);
        store.setInteger("KEY_TOTAL_FRUIT_SMASH", 1234567);
        store.setInteger("KEY_HIGHEST_SCORE", -42);
        store.flush();
    }
    void expectSample() {
        EXPECT_EQ(store.getInteger("KEY_SELECTED_KNIFE", 0), 3);
        EXPECT_FALSE(store.getBool("KEY_GAME_SOUND", true));
        EXPECT_EQ(store.getInteger("KEY_TOTAL_FRUIT_SMASH", 0), 1234567);
        EXPECT_EQ(store.getInteger("KEY_HIGHEST_SCORE", 0), -42);
    }
    void expectEmpty() {
        EXPECT_TRUE(store.entries().empty());
        EXPECT_EQ(store.getInteger("KEY_SELECTED_KNIFE", 0), 0);
        EXPECT_TRUE(store.getBool("KEY_GAME_SOUND", true));
    }

    vq::SettingsStore& store = vq::SettingsStore::instance();
    testsupport::TempDir tmp{"vq-store"};
    std::string dir, path;
    vq::test::LogCapture logs;
    std::vector<std::string>& lines = logs.lines;
};

TEST_F(StoreTest, AFreshStoreReadsDefaultsAndLogsNothing) {
    expectEmpty();
    EXPECT_FALSE(store.has("KEY_HIGHEST_SCORE"));
    EXPECT_EQ(store.getInteger("KEY_HIGHEST_SCORE", 17), 17);
    EXPECT_FALSE(fileExists(path));  // reading creates nothing
    EXPECT_TRUE(lines.empty());
}

TEST_F(StoreTest, SetThenGetAndTypes) {
    store.setInteger("i", 5);
    store.setBool("b", true);
    store.setInteger("min", INT_MIN);
    store.setInteger("max", INT_MAX);
    EXPECT_EQ(store.getInteger("i", 0), 5);
    EXPECT_TRUE(store.getBool("b", false));
    EXPECT_TRUE(store.has("i"));
    EXPECT_TRUE(store.has("b"));
    // Asking for the other type gives the default, not a converted value.
    EXPECT_EQ(store.getInteger("b", -1), -1);
    EXPECT_TRUE(store.getBool("i", true));
    EXPECT_FALSE(store.getBool("i", false));
    // A set changes the type.
    store.setBool("i", false);
    EXPECT_FALSE(store.getBool("i", true));
    EXPECT_EQ(store.getInteger("i", 99), 99);

    store.reload();
    EXPECT_EQ(store.getInteger("min", 0), INT_MIN);
    EXPECT_EQ(store.getInteger("max", 0), INT_MAX);
    EXPECT_FALSE(store.getBool("i", true));
    EXPECT_TRUE(lines.empty());
}

TEST_F(StoreTest, ValuesSurviveARestart) {
    storeSample();
    store.close();
    store.open(path);
    expectSample();
    store.reload();
    expectSample();
    EXPECT_TRUE(lines.empty());
}

TEST_F(StoreTest, EverySetIsOnDiskAfterAFlush) {
    storeSample();
    store.setInteger("KEY_HIGHEST_SCORE", 99);
    store.flush();
    // Read by a second store from a copy made right now, without closing the first one.
    const std::string copy = dir + "copy.vqs";
    writeAll(copy, readAll(path));
    store.open(copy);
    EXPECT_EQ(store.getInteger("KEY_HIGHEST_SCORE", 0), 99);
    EXPECT_EQ(store.getInteger("KEY_SELECTED_KNIFE", 0), 3);
    EXPECT_EQ(readAll(path + ".bak"), readAll(path));  // the backup is as new as the main file
    EXPECT_FALSE(fileExists(path + ".tmp"));
    EXPECT_TRUE(lines.empty());
}

// Holds the store's writer before each write until released: the disk, slowed at will.
class WriterGate {
public:
    WriterGate() {
        vq::detail::StoreWriter::setGateForTesting([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            ++writes_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
        });
    }
    ~WriterGate() {
        release();
        vq::SettingsStore::instance().flush();  // the writer is done with the gate
        vq::detail::StoreWriter::setGateForTesting({});
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void waitForWrite(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return writes_ >= n; });
    }
    int writes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return writes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int writes_ = 0;
    bool open_ = false;
};

struct BackgroundCounter : vq::Application {
    bool didFinishLaunching() override { return true; }
    void didEnterBackground() override { ++backgrounds; }
    int backgrounds = 0;
};

// A frame that sets a value does not wait for the disk; the sets that come while a write runs go
// out together in the next one; the background waits until all of them are on disk.
TEST_F(StoreTest, AFrameThatSetsReturnsBeforeTheWriteAndTheBackgroundWaitsForIt) {
    storeSample();
    const std::string before = readAll(path);
    std::vector<std::string> reported;
    store.setWriteHook([&](const std::string& key, const std::string& json) {
        reported.push_back(key + "=" + json);
    });
    vq::Director& director = vq::Director::instance();
    {
        WriterGate gate;
        director.runOnMainThread([this] { store.setInteger("KEY_HIGHEST_SCORE", 7); });
        director.drawFrame(1.0f / 60);  // returns with the writer held
        gate.waitForWrite(1);
        EXPECT_EQ(store.getInteger("KEY_HIGHEST_SCORE", 0), 7);  // in memory at once
        director.runOnMainThread([this] {
            store.setBool("KEY_GAME_SOUND", true);
            store.setInteger("KEY_SELECTED_KNIFE", 4);
        });
        director.drawFrame(1.0f / 60);
        director.drawFrame(1.0f / 60);
        EXPECT_TRUE(reported.empty());  // nothing has reached the disk
        EXPECT_EQ(readAll(path), before);

        BackgroundCounter app;
        vq::HeadlessPlatform platform;
        std::thread disk([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate.release();
        });
        platform.background(app);
        disk.join();
        EXPECT_EQ(app.backgrounds, 1);
        EXPECT_EQ(reported, (std::vector<std::string>{"KEY_HIGHEST_SCORE=7", "KEY_GAME_SOUND=true",
                                                      "KEY_SELECTED_KNIFE=4"}));
        EXPECT_EQ(gate.writes(), 2);  // the two later sets were written by one write
    }
    const std::string copy = dir + "copy.vqs";
    writeAll(copy, readAll(path));
    store.open(copy);
    EXPECT_EQ(store.getInteger("KEY_HIGHEST_SCORE", 0), 7);
    EXPECT_TRUE(store.getBool("KEY_GAME_SOUND", false));
    EXPECT_EQ(store.getInteger("KEY_SELECTED_KNIFE", 0), 4);
    EXPECT_TRUE(lines.empty());
    director.reset();
}

// A program that ends by exit() (or by returning from main) waits for the writer first.
TEST_F(StoreTest, ValuesSetJustBeforeExitAreOnDisk) {
    store.flush();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A slow disk: without the wait at exit the process would be gone before the write.
        vq::detail::StoreWriter::setGateForTesting(
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
        store.setInteger("KEY_HIGHEST_SCORE", 41);
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    store.reload();
    EXPECT_EQ(store.getInteger("KEY_HIGHEST_SCORE", 0), 41);
    EXPECT_TRUE(lines.empty());
}

TEST_F(StoreTest, FileFormatIsVersionedSortedAndChecksummed) {
    store.setInteger("KEY_HIGHEST_SCORE", 12);
    store.setBool("KEY_GAME_SOUND", true);
    store.flush();
    const std::string body = "velquar-settings 1\n"
                             "bool KEY_GAME_SOUND true\n"
                             "int KEY_HIGHEST_SCORE 12\n";
    EXPECT_EQ(readAll(path), withChecksum(body));
}

TEST_F(StoreTest, EntriesListsEveryValueSortedByKey) {
    storeSample();
    const auto entries = store.entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].key, "KEY_GAME_SOUND");
    EXPECT_EQ(entries[0].type, vq::SettingsStore::Type::Bool);
    EXPECT_EQ(entries[0].jsonValue(), "false");
    EXPECT_EQ(entries[1].key, "KEY_HIGHEST_SCORE");
    EXPECT_EQ(entries[1].type, vq::SettingsStore::Type::Integer);
    EXPECT_EQ(entries[1].jsonValue(), "-42");
    EXPECT_EQ(entries[2].key, "KEY_SELECTED_KNIFE");
    EXPECT_EQ(entries[3].key, "KEY_TOTAL_FRUIT_SMASH");
    EXPECT_EQ(entries[3].value, 1234567);
}

TEST_F(StoreTest, WriteHookSeesEverySetAfterItIsStored) {
    std::vector<std::string> calls;
    store.setWriteHook([&](const std::string& key, const std::string& json) {
        // The value is already in the store (and on disk) when the hook runs.
        const bool stored = readAll(path).find(" " + key + " ") != std::string::npos;
        calls.push_back(key + "=" + json + (stored ? "" : " (not on disk)"));
    });
    store.setInteger("A", 3);
    store.setBool("B", true);
    store.setInteger("C", -7);
    store.setBool("B", false);
    store.setInteger("A", 3);  // unchanged: still a set the game made
    store.setInteger("bad key", 1);
    EXPECT_TRUE(calls.empty());  // the hook runs when the writer's results are taken
    store.flush();
    EXPECT_EQ(calls, (std::vector<std::string>{"A=3", "B=true", "C=-7", "B=false", "A=3"}));
}

TEST_F(StoreTest, KeysThatCouldBreakTheFileAreRejectedAndLoggedOnce) {
    store.setInteger("good_key-1.x", 1);
    store.flush();  // the good key on disk before the bad ones are tried
    const std::string before = readAll(path);
    for (int round = 0; round < 2; ++round) {
        store.setInteger("two words", 5);
        store.setBool(std::string("line\nbreak"), true);
        store.setInteger("", 1);
        EXPECT_EQ(store.getInteger("two words", 8), 8);
        EXPECT_FALSE(store.has("line\nbreak"));
    }
    EXPECT_EQ(readAll(path), before);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "store: bad key \"two words\" (keys are letters, digits, '_', '-' and '.'), ignored");
    EXPECT_NE(lines[1].find("\"line\\x0Abreak\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\"\""), std::string::npos) << lines[2];
    EXPECT_EQ(store.getInteger("good_key-1.x", 0), 1);
}

// A main file cut short at any point: one line naming the file and the problem, the last good
// copy's values, and a repaired main file (the next start is silent).
TEST_F(StoreTest, MainFileCutShortFallsBackToTheLastGoodCopy) {
    storeSample();
    const std::string full = readAll(path);
    const std::size_t n = full.size();
    struct Cut { std::size_t length; const char* problem; };
    const Cut cuts[] = {
        {0, "empty"},
        {1, "truncated"},
        {10, "truncated"},
        {17, "truncated"},      // "velquar-settings "
        {18, "truncated"},      // the header without its newline
        {19, "truncated"},      // the header line alone
        {n / 2, "truncated"},   // inside an entry line
        {n - 15, "truncated"},  // exactly before the checksum line
        {n - 9, "truncated"},   // inside the checksum line
        {n - 1, "truncated"},   // only the last newline missing
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut.length));
        writeAll(path, full.substr(0, cut.length));
        lines.clear();
        store.reload();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "store: " + path + ": " + cut.problem + ", using the last good copy");
        expectSample();
        EXPECT_EQ(readAll(path), full);
        lines.clear();
        store.reload();
        EXPECT_TRUE(lines.empty());
    }
}

TEST_F(StoreTest, DamagedMainFileFallsBackToTheLastGoodCopy) {
    storeSample();
    const std::string full = readAll(path);
    std::string flipped = full;
    flipped[flipped.find("1234567")] = '9';
    std::string badCrc = full;
    badCrc.replace(badCrc.rfind("crc32 ") + 6, 8, "nothex!!");
    struct Damage { const char* name; std::string bytes; const char* problem; };
    const Damage damages[] = {
        {"a changed digit", flipped, "checksum mismatch"},
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0garbage", 17), "not a settings file"},
        {"a newer version", withChecksum("velquar-settings 2\nint KEY_HIGHEST_SCORE 5\n"),
         "unsupported version '2'"},
        {"an unreadable checksum", badCrc, "bad checksum line"},
        {"a bad entry with a good checksum",
         withChecksum("velquar-settings 1\nint KEY_HIGHEST_SCORE five\n"), "line 2: bad entry"},
        {"an entry of an unknown type",
         withChecksum("velquar-settings 1\nfloat KEY_X 1.5\n"), "line 2: bad entry"},
        {"an int out of range",
         withChecksum("velquar-settings 1\nint KEY_X 2147483648\n"), "line 2: bad entry"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        writeAll(path, d.bytes);
        lines.clear();
        store.reload();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "store: " + path + ": " + d.problem + ", using the last good copy");
        expectSample();
    }
}

TEST_F(StoreTest, DamagedMainFileWithoutAGoodCopyStartsEmptyOnce) {
    struct Case { const char* name; bool backupToo; };
    for (Case c : {Case{"no backup", false}, Case{"backup damaged too", true}}) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename().string().rfind("settings.vqs", 0) == 0)
                std::filesystem::remove(entry.path());
        writeAll(path, "this is not ours\n");
        if (c.backupToo) writeAll(path + ".bak", "velquar-settings 1\nint KEY_A 1\ncrc32 0000");
        lines.clear();
        store.reload();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "store: " + path + ": not a settings file, starting empty");
        expectEmpty();
        EXPECT_EQ(readAll(path + ".bad"), "this is not ours\n");  // kept for a look, out of the way
        lines.clear();
        store.reload();
        EXPECT_TRUE(lines.empty());
        store.setInteger("KEY_HIGHEST_SCORE", 8);
        store.reload();
        EXPECT_EQ(store.getInteger("KEY_HIGHEST_SCORE", 0), 8);
        EXPECT_TRUE(lines.empty());
    }
}

// The main file gone and only a damaged backup left (a crash after the backup was cut short, or
// a hand-edited folder): reported once, then the folder is clean.
TEST_F(StoreTest, OnlyADamagedBackupLeftStartsEmptyOnce) {
    writeAll(path + ".bak", "velquar-settings 1\nint KEY_A 1\ncrc32 0000");
    lines.clear();
    store.reload();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("store: " + path + ".bak: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("starting empty"), std::string::npos) << lines[0];
    expectEmpty();
    EXPECT_FALSE(fileExists(path + ".bak"));
    EXPECT_TRUE(fileExists(path + ".bak.bad"));
    lines.clear();
    store.reload();
    EXPECT_TRUE(lines.empty());
}

TEST_F(StoreTest, CrashBetweenTheTwoWrites) {
    // The backup is written first: a crash before the main file's rename leaves the main file one
    // set behind. It is whole, so it is used as it is.
    store.setInteger("KEY_HIGHEST_SCORE", 1);
    store.flush();
    const std::string older = readAll(path);
    store.setInteger("KEY_HIGHEST_SCORE", 2);
    store.flush();
    writeAll(path, older);
    store.reload();
    EXPECT_EQ(store.getInteger("KEY_HIGHEST_SCORE", 0), 1);
    EXPECT_TRUE(lines.empty());

    // A crash during the very first set: only the backup exists.
    std::remove(path.c_str());
    store.reload();
    EXPECT_EQ(store.getInteger("KEY_HIGHEST_SCORE", 0), 2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "store: " + path + ": missing, using the last good copy");
    EXPECT_TRUE(fileExists(path));
}

TEST_F(StoreTest, FirstUseOpensTheDefaultFileInTheWritableFolder) {
    store.close();
    vq::FileUtils::instance().setWritablePath(dir + "data");
    store.setInteger("KEY_SELECTED_KNIFE", 2);
    EXPECT_EQ(store.path(), dir + "data/settings.vqs");
    store.close();
    EXPECT_EQ(store.getInteger("KEY_SELECTED_KNIFE", 0), 2);  // reopened lazily
}

// A value that did not reach the disk is kept in memory and logged once, and no one is told it
// was stored; once the disk takes writes again, the next set writes everything.
TEST_F(StoreTest, AFailingWriteKeepsTheValueIsLoggedOnceAndIsNotReportedAsStored) {
    std::vector<std::string> reported;
    store.setWriteHook([&](const std::string& key, const std::string& json) {
        reported.push_back(key + "=" + json);
    });
    writeAll(dir + "plain", "a file where a folder should be");
    store.open(dir + "plain/settings.vqs");
    store.setInteger("KEY_HIGHEST_SCORE", 5);
    store.flush();
    store.setInteger("KEY_HIGHEST_SCORE", 6);
    store.setInteger("KEY_HIGHEST_SCORE", 6);  // unchanged, but not on disk either
    store.flush();
    EXPECT_EQ(store.getInteger("KEY_HIGHEST_SCORE", 0), 6);
    EXPECT_TRUE(reported.empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("store: " + dir + "plain/settings.vqs: cannot create ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(", the value is kept for this run only"), std::string::npos);

    std::remove((dir + "plain").c_str());  // room again
    store.setBool("KEY_GAME_SOUND", false);
    store.flush();
    EXPECT_EQ(reported, std::vector<std::string>{"KEY_GAME_SOUND=false"});
    store.reload();
    EXPECT_EQ(store.getInteger("KEY_HIGHEST_SCORE", 0), 6);
    EXPECT_FALSE(store.getBool("KEY_GAME_SOUND", true));
    EXPECT_EQ(lines.size(), 1u);
}

// Whatever sits at the file's name, the store reads only a regular file of a sane size, never
// blocks on it, and takes anything else for a damaged file.
TEST_F(StoreTest, OnlyARegularFileOfASaneSizeIsRead) {
    storeSample();
    // A valid file over the limit: many long keys, checksummed, so only its size is wrong.
    std::string huge = "velquar-settings 1\n";
    for (int i = 0; huge.size() <= (4u << 20); ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "K%07d", i);
        huge += "int " + std::string(key) + std::string(200, 'x') + " 1\n";
    }
    huge = withChecksum(huge);
    struct Case { const char* name; const char* problem; };
    const Case cases[] = {
        {"fifo", "not a regular file"},
        {"link to a device", "not a regular file"},
        {"folder", "not a regular file"},
        {"over 4 MiB", "too large (over 4194304 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        std::filesystem::remove_all(path + ".bad", ignored);
        const std::string name = c.name;
        if (name == "fifo") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        } else if (name == "link to a device") {
            ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
        } else if (name == "folder") {
            ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        } else {
            writeAll(path, huge);
        }
        lines.clear();
        store.reload();  // would hang on the FIFO and fill memory from the device
        ASSERT_EQ(lines.size(), 1u) << lines.back();
        EXPECT_EQ(lines[0], "store: " + path + ": " + c.problem + ", using the last good copy");
        expectSample();
        struct stat st{};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));  // put back from the backup
        lines.clear();
        store.reload();
        EXPECT_TRUE(lines.empty());
    }
}

// Two programs writing the same store at once (which the folder lock prevents, but a store must
// survive anyway): every write succeeds and the file always reads cleanly, holding the whole
// store of whichever wrote last.
TEST_F(StoreTest, TwoProcessesWritingOneFileNeverShareATemporaryName) {
    constexpr int kSets = 300;
    auto writer = [&](const char* key) {
        store.open(path);  // may load some of the other's values: they are in the file
        for (int i = 1; i <= kSets; ++i) store.setInteger(key, i);
        store.flush();
    };
    // Both files exist before either writer opens them; a store opened while only the backup
    // exists rightly recovers it (and says so).
    store.setInteger("KEY_START", 1);
    store.flush();  // a fork while the writer holds its lock would leave the child a locked one
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        writer("KEY_CHILD");
        ::_exit(lines.empty() ? 0 : 1);  // any log line is a failed write
    }
    writer("KEY_PARENT");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's writes failed";
    store.reload();
    EXPECT_TRUE(lines.empty()) << lines[0];
    // The last write was the whole store of one of them, with its own key at its last value.
    EXPECT_TRUE(store.getInteger("KEY_CHILD", 0) == kSets || store.getInteger("KEY_PARENT", 0) == kSets);
    EXPECT_EQ(store.getInteger("KEY_START", 0), 1);
}

// A write cut short by a kill leaves its temporary file; the next start removes it, and never one
// of a writer still running.
TEST_F(StoreTest, TemporariesOfWritersThatAreGoneAreRemoved) {
    store.setInteger("KEY_HIGHEST_SCORE", 1);
    store.flush();
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string stale = path + ".tmp-" + std::to_string(gone);
    const std::string staleBackup = path + ".bak.tmp-" + std::to_string(gone);
    const std::string running = path + ".tmp-" + std::to_string(::getppid());
    const std::string other = path + ".tmp-notapid";
    for (const std::string& f : {stale, staleBackup, running, other}) writeAll(f, "half a file");
    store.reload();
    EXPECT_FALSE(fileExists(stale));
    EXPECT_FALSE(fileExists(staleBackup));
    EXPECT_TRUE(fileExists(running));
    EXPECT_TRUE(fileExists(other));
    EXPECT_EQ(store.getInteger("KEY_HIGHEST_SCORE", 0), 1);
    EXPECT_TRUE(lines.empty());
}

// The lock is per process: a second process on the same folder is refused with the holder's pid,
// and gets it once the holder is gone.
TEST(DataFolderLock, OneProcessAtATime) {
    const testsupport::TempDir tmp("vq-lock");
    const std::string dir = vq::test::slashed(tmp);
    ASSERT_FALSE(dir.empty());
    const std::string folder = dir + "sub";  // made by the lock
    int go[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        std::string why;
        const char took = vq::lockDataFolder(folder, why) ? 'y' : 'n';
        (void)!::write(go[1], &took, 1);
        char c;
        (void)!::read(done[0], &c, 1);  // holds the lock until told
        ::_exit(0);
    }
    char took = 0;
    ASSERT_EQ(::read(go[0], &took, 1), 1);
    ASSERT_EQ(took, 'y');
    std::string error;
    EXPECT_FALSE(vq::lockDataFolder(folder, error));
    EXPECT_EQ(error, "the data folder " + folder + "/ is in use by another program (pid " +
                         std::to_string(holder) + ")");
    EXPECT_TRUE(vq::lockDataFolder(dir, error)) << error;  // another folder is free
    (void)!::write(done[1], "x", 1);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    EXPECT_TRUE(vq::lockDataFolder(folder, error)) << error;  // free once the holder is gone
    EXPECT_TRUE(vq::lockDataFolder(folder + "/", error)) << error;  // already ours
    for (int fd : {go[0], go[1], done[0], done[1]}) ::close(fd);
}

}  // namespace
