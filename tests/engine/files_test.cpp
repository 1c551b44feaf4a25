/*
 * Checks how resource names are turned into paths, how files are read or refused, and where the
 * writable data folder ends up. All tests share one FileUtils instance, so the fixture resets it
 * around each test and puts back the environment variables and application name it changed. Files
 * are made in a temporary folder whose path, ending in a slash, is `root`. Lookup and read tests
 * run twice, once through each file reader, and must give the same results; the data folder tests
 * run once.
 */
#include "vq/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "backends/sdl/sdl_files.h"
#include "io_fixtures.h"

namespace {

using vq::test::writeAll;

// False both for a missing path and for something that exists but is not a folder. stat follows
// symbolic links, so a link to a folder counts as one.
bool isDir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        files.reset();
        root = vq::test::slashed(tmp);
        ASSERT_FALSE(root.empty());
        // Whatever a test does, the default data folder lands in the temporary folder.
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        // An unset variable and an empty one are different states, so the flags record which it
        // was and TearDown can unset instead of setting "".
        hadXdg = xdg != nullptr;
        hadHome = home != nullptr;
        // Copied into strings because the pointers from getenv may stop being valid once setenv
        // changes the variable.
        savedXdg = xdg ? xdg : "";
        savedHome = home ? home : "";
        ::setenv("XDG_DATA_HOME", (root + "xdg").c_str(), 1);
        savedName = files.applicationName();
    }
    void TearDown() override {
        files.reset();
        // reset() keeps the application name, so it has to be put back separately or it would leak
        // into the next test.
        files.setApplicationName(savedName);
        if (hadXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
        if (hadHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
    }
    vq::FileUtils& files = vq::FileUtils::instance();
    testsupport::TempDir tmp{"vq-files"};
    std::string root;
    bool hadXdg = false, hadHome = false;
    std::string savedXdg, savedHome, savedName;
};

TEST_F(FilesTest, SearchPathsAreDefaultsThenAddedPathsUnderEachRoot) {
    // With no root set, the one empty entry means names are tried just as given, relative to the
    // current folder.
    EXPECT_EQ(files.searchPaths(), (std::vector<std::string>{""}));
    files.setDefaultResourceRoot(root + "pkg");  // no trailing slash: one is added
    files.addSearchPath("res");
    // An absolute path is searched as it stands, while "res" is placed under the root.
    files.addSearchPath("/abs/extra/");
    files.addSearchPath("res");  // twice: searched once
    EXPECT_EQ(files.searchPaths(),
              (std::vector<std::string>{root + "pkg/", root + "pkg/res/", "/abs/extra/"}));
}

// A program started from a folder that happens to hold a file of a resource's name (a layout
// left in /tmp) must still read its own package.
// Lookups and reads run the same through either reader: the file system's (velquar-sim) and
// SDL's RWops (the window, and the phone, where a relative name is an asset).
class FileReadTest : public FilesTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        // The base SetUp has already reset the shared instance. A false parameter leaves the
        // reader as it is, and a true one switches to SDL's.
        if (GetParam()) files.setReader(&vq::detail::sdlFileReader());
    }
    void TearDown() override {
        // The instance outlives the test, so a reader left in place would also serve tests that
        // never asked for it.
        files.setReader(nullptr);
        FilesTest::TearDown();
    }
};
// Bool() runs each test with false and then true, and the generator names the runs "posix" and
// "rwops" so that a failure tells which reader it came from.
INSTANTIATE_TEST_SUITE_P(Readers, FileReadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "rwops" : "posix"; });

TEST_P(FileReadTest, TheCurrentFolderIsSearchedOnlyWhileNoRootIsSet) {
    ::mkdir((root + "pkg").c_str(), 0755);
    ::mkdir((root + "pkg/res").c_str(), 0755);
    ::mkdir((root + "cwd").c_str(), 0755);
    writeAll(root + "pkg/res/GameOver.csb", "package");
    writeAll(root + "cwd/GameOver.csb", "stray");
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    // The current folder belongs to the whole process, so it is saved above and restored at the
    // end; otherwise later tests would start in a temporary folder.
    ASSERT_EQ(::chdir((root + "cwd").c_str()), 0);
    files.addSearchPath("res");
    EXPECT_EQ(files.fullPathFor("GameOver.csb"), "GameOver.csb");  // no root: the current folder
    files.setDefaultResourceRoot(root + "pkg");
    // Both files still exist. Setting a root removes the empty entry from the search, so the stray
    // copy in the current folder is no longer seen.
    EXPECT_EQ(files.fullPathFor("GameOver.csb"), root + "pkg/res/GameOver.csb");
    ASSERT_EQ(::chdir(saved), 0);
}

TEST_P(FileReadTest, FullPathForFindsTheFirstExistingFile) {
    ::mkdir((root + "res").c_str(), 0755);
    ::mkdir((root + "res/sub").c_str(), 0755);
    writeAll(root + "both.png", "root");
    writeAll(root + "res/both.png", "res");
    writeAll(root + "res/only.png", "only");
    writeAll(root + "res/sub/deep.png", "deep");
    files.setDefaultResourceRoot(root);
    // The file exists, but only in a subfolder that is not searched yet; folders below the root
    // are not looked through by themselves.
    EXPECT_EQ(files.fullPathFor("only.png"), "");  // before "res" is added
    files.addSearchPath("res");

    EXPECT_EQ(files.fullPathFor("both.png"), root + "both.png");  // the root comes first
    EXPECT_EQ(files.fullPathFor("only.png"), root + "res/only.png");
    EXPECT_EQ(files.fullPathFor("sub/deep.png"), root + "res/sub/deep.png");
    EXPECT_EQ(files.fullPathFor(root + "res/only.png"), root + "res/only.png");  // absolute
    EXPECT_EQ(files.fullPathFor("missing.png"), "");
    EXPECT_EQ(files.fullPathFor(root + "nope.png"), "");
    EXPECT_EQ(files.fullPathFor(""), "");
    EXPECT_EQ(files.fullPathFor("sub"), "");  // a folder is not a file
    EXPECT_TRUE(files.exists("only.png"));
    EXPECT_FALSE(files.exists("missing.png"));
}

TEST_P(FileReadTest, ReadsWholeFilesAndReportsMissingOnes) {
    std::string big(100000, '\0');
    // Since 7 is odd, i * 7 cut to one byte takes all 256 values in every 256 steps. A reader that
    // stopped at a zero or translated line endings would change the result.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    writeAll(root + "big.bin", big);
    writeAll(root + "empty.txt", "");
    files.setDefaultResourceRoot(root);

    std::string text = "stale";
    ASSERT_TRUE(files.readText("big.bin", text));
    EXPECT_EQ(text, big);  // embedded zero bytes included
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(files.readBytes("big.bin", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), big);
    // An empty file is a successful read with no content, unlike a missing one, and it too must
    // replace the old text.
    ASSERT_TRUE(files.readText("empty.txt", text));
    EXPECT_EQ(text, "");

    text = "stale";
    bytes.assign(3, 1);
    // A failed read must also empty its output, so a caller who ignores the result does not go on
    // with old data.
    EXPECT_FALSE(files.readText("missing.txt", text));
    EXPECT_FALSE(files.readBytes("missing.txt", bytes));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(bytes.empty());
}

// Something that is not a regular file where a resource should be is named for what it is, and
// reading it never blocks (a pipe with no writer would hang a plain open).
TEST_P(FileReadTest, ANonFileOrOversizedFileIsRefusedSayingWhatItIs) {
    ASSERT_EQ(::mkdir((root + "folder.png").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((root + "pipe.png").c_str(), 0644), 0);
    writeAll(root + "ten.bin", "0123456789");
    files.setDefaultResourceRoot(root);
    struct Case {
        std::string name;
        std::size_t limit;
        const char* problem;
    } cases[] = {
        {"missing.png", 100, "not found"},
        {"folder.png", 100, "is a directory"},
        {"pipe.png", 100, "is a pipe"},
        {"/dev/null", 100, "is a device"},
        {"ten.bin", 9, "too large (10 bytes, at most 9)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "stale", problem;
        EXPECT_FALSE(files.readText(c.name, text, &problem, c.limit));
        EXPECT_EQ(problem, c.problem);
        EXPECT_TRUE(text.empty());
        std::vector<std::uint8_t> bytes{1};
        // Cleared so that the next check cannot pass on the message left by readText.
        problem.clear();
        EXPECT_FALSE(files.readBytes(c.name, bytes, &problem, c.limit));
        EXPECT_EQ(problem, c.problem);
        // missingReason takes no limit, so it cannot object to the size of ten.bin and falls back
        // to "not found". The limit of 9 picks out that one row.
        EXPECT_EQ(files.missingReason(c.name), c.limit == 9 ? "not found" : c.problem);
    }
    std::string text;
    EXPECT_TRUE(files.readText("ten.bin", text, nullptr, 10));  // the limit itself is allowed
    EXPECT_EQ(text, "0123456789");
}

TEST_F(FilesTest, WritablePathFollowsOverrideThenXdgThenHomeUnderTheApplicationsName) {
    EXPECT_EQ(files.writablePath(), root + "xdg/" + vq::FileUtils::kDefaultApplicationName + "/");

    files.setApplicationName("fruitcutter");
    EXPECT_EQ(files.writablePath(), root + "xdg/fruitcutter/");
    // Asking for the path is enough to create the folder.
    EXPECT_TRUE(isDir(root + "xdg/fruitcutter"));

    ::setenv("XDG_DATA_HOME", "relative/not/allowed", 1);  // the XDG rules ignore relative values
    ::setenv("HOME", (root + "home").c_str(), 1);
    // XDG_DATA_HOME is set but relative, so it is passed over and the folder under HOME is used,
    // with its missing parents created too.
    EXPECT_EQ(files.writablePath(), root + "home/.local/share/fruitcutter/");
    EXPECT_TRUE(isDir(root + "home/.local/share/fruitcutter"));

    files.setWritablePath(root + "data");
    // An explicit path is used as given, with a slash added but no application name.
    EXPECT_EQ(files.writablePath(), root + "data/");
    EXPECT_TRUE(isDir(root + "data"));
}

TEST_F(FilesTest, CreateDirectoriesMakesEveryLevelAndFailsOnAFile) {
    EXPECT_TRUE(vq::FileUtils::createDirectories(root + "a/b/c/"));
    EXPECT_TRUE(isDir(root + "a/b/c"));
    EXPECT_TRUE(vq::FileUtils::createDirectories(root + "a/b"));  // already there
    writeAll(root + "plain", "x");
    EXPECT_FALSE(vq::FileUtils::createDirectories(root + "plain/sub"));
    // The path exists, but as a file, so finding something there does not count as success.
    EXPECT_FALSE(vq::FileUtils::createDirectories(root + "plain"));
}

TEST_F(FilesTest, AnUncreatableDataFolderIsLoggedOnce) {
    vq::test::LogCapture logs;
    // A folder can never be made beneath a regular file, whatever rights the test runs with, so
    // the failure is certain.
    writeAll(root + "plain", "x");
    files.setWritablePath(root + "plain/data");
    files.writablePath();
    files.writablePath();
    const std::vector<std::string>& lines = logs.lines;
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 tests only for a prefix, which leaves the rest of the message free.
    EXPECT_EQ(lines[0].rfind("files: " + root + "plain/data/: cannot create the data folder", 0), 0u) << lines[0];
}

TEST_F(FilesTest, AnApplicationNameThatIsNoFolderNameIsLoggedAndChangesNothing) {
    files.setApplicationName("fruitcutter");
    // Capture starts after the accepted name, so the six lines counted below belong to the six
    // refused ones, and index 3 is "a/b".
    vq::test::LogCapture logs;
    for (const char* name : {"", ".", "..", "a/b", "/tmp", "../elsewhere"}) {
        SCOPED_TRACE(name);
        files.setApplicationName(name);
        EXPECT_EQ(files.applicationName(), "fruitcutter");
        EXPECT_EQ(files.writablePath(), root + "xdg/fruitcutter/");
    }
    ASSERT_EQ(logs.lines.size(), 6u);
    EXPECT_EQ(logs.lines[3], "files: 'a/b' is no folder name; the data folder stays 'fruitcutter'");
}

TEST_F(FilesTest, ResetForgetsRootPathsAndOverrideButNotTheApplicationsName) {
    files.setApplicationName("fruitcutter");
    files.setDefaultResourceRoot(root);
    files.addSearchPath("res");
    files.setWritablePath(root + "data");
    files.reset();
    EXPECT_EQ(files.defaultResourceRoot(), "");
    EXPECT_EQ(files.searchPaths(), (std::vector<std::string>{""}));
    // With the override gone the path comes from XDG_DATA_HOME again, still under the name set
    // before the reset.
    EXPECT_EQ(files.writablePath(), root + "xdg/fruitcutter/");
}

}  // namespace
