// Parsing /proc/self/maps lines, and what the crash-time reader finds in this process.

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "crash/proc_maps.h"
#include "crash_test_support.h"

using vq::detail::MapsLine;
using vq::detail::parseMapsLine;

namespace {

// One input line and the fields it should give. Rows are filled by position, and the values after
// parses matter only where it is true.
struct LineCase {
    const char* name;
    const char* line;
    bool parses;
    std::uint64_t start, end, offset, inode;
    bool readable, executable;
    const char* path;
};

// Shown by name in test output.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class MapsLineTest : public ::testing::TestWithParam<LineCase> {};

// Passes the text by pointer and length and reads the path back the same way, so neither side
// relies on a terminating zero. The string is a named local so that its characters outlive the
// last comparison.
TEST_P(MapsLineTest, Parses) {
    const LineCase& c = GetParam();
    MapsLine out;
    const std::string line = c.line;
    // A wrong verdict ends the test here, since the fields would mean nothing. After an expected
    // rejection the contents of out are left unchecked.
    ASSERT_EQ(parseMapsLine(line.data(), line.size(), &out), c.parses);
    if (!c.parses) return;
    EXPECT_EQ(out.start, c.start);
    EXPECT_EQ(out.end, c.end);
    EXPECT_EQ(out.offset, c.offset);
    EXPECT_EQ(out.inode, c.inode);
    EXPECT_EQ(out.readable, c.readable);
    EXPECT_EQ(out.executable, c.executable);
    EXPECT_EQ(std::string(out.path, out.pathLength), c.path);
}

// Addresses and offset are hexadecimal in either case, while the inode is decimal: 1835032 is read
// as it stands. The path is the rest of the line after the padding, so inner spaces and the
// (deleted) mark stay in it, and a line ending at the inode gives an empty path. The rejected rows
// each break one thing: no text at all, a space for the dash, permissions cut short, a missing
// inode, or an end below the start.
INSTANTIATE_TEST_SUITE_P(
    Lines, MapsLineTest,
    ::testing::Values(
        LineCase{"Code", "7f1c2a628000-7f1c2a7bd000 r-xp 00028000 fe:01 1835032                    /usr/lib/x86_64-linux-gnu/libc.so.6",
                 true, 0x7f1c2a628000, 0x7f1c2a7bd000, 0x28000, 1835032, true, true, "/usr/lib/x86_64-linux-gnu/libc.so.6"},
        LineCase{"Anonymous", "7ffd4f8a1000-7ffd4f8c2000 rw-p 00000000 00:00 0", true,
                 0x7ffd4f8a1000, 0x7ffd4f8c2000, 0, 0, true, false, ""},
        LineCase{"Stack", "7ffd4f8a1000-7ffd4f8c2000 rw-p 00000000 00:00 0                          [stack]", true,
                 0x7ffd4f8a1000, 0x7ffd4f8c2000, 0, 0, true, false, "[stack]"},
        LineCase{"Guard", "7f0000000000-7f0000001000 ---p 00000000 00:00 0", true,
                 0x7f0000000000, 0x7f0000001000, 0, 0, false, false, ""},
        LineCase{"SpacesAndDeleted", "400000-401000 r-xp 00000000 08:02 42 /opt/my game/lib v2.so (deleted)", true,
                 0x400000, 0x401000, 0, 42, true, true, "/opt/my game/lib v2.so (deleted)"},
        LineCase{"UpperCaseHex", "ABC000-ABD000 r--p 0000F000 08:02 7 /x", true,
                 0xABC000, 0xABD000, 0xF000, 7, true, false, "/x"},
        LineCase{"Empty", "", false, 0, 0, 0, 0, false, false, ""},
        LineCase{"NoDash", "7f1c2a628000 7f1c2a7bd000 r-xp 00028000 fe:01 1 /a", false, 0, 0, 0, 0, false, false, ""},
        LineCase{"ShortPerms", "1000-2000 r", false, 0, 0, 0, 0, false, false, ""},
        LineCase{"NoInode", "1000-2000 r-xp 00000000 fe:01", false, 0, 0, 0, 0, false, false, ""},
        LineCase{"EndBeforeStart", "2000-1000 r-xp 00000000 fe:01 1 /a", false, 0, 0, 0, 0, false, false, ""}),
    [](const ::testing::TestParamInfo<LineCase>& test) { return std::string(test.param.name); });

TEST(ProcessMaps, FindsThisProgramAndTheStack) {
    static vq::detail::ProcessMaps maps;  // large: not on the test's stack
    int local = 0;
    // The address of a local stands in for the stack pointer, which tells the reader which mapping
    // is the stack.
    const auto sp = reinterpret_cast<std::uint64_t>(&local);
    ASSERT_TRUE(vq::detail::readProcessMaps(sp, &maps));

    const std::string self = vqtest::realPath("/proc/self/exe");
    // An address inside the parser's own code; the checks below expect it in the test program's
    // mapping, so the parser must be linked into the program and not loaded from a shared library.
    const auto code = reinterpret_cast<std::uint64_t>(&vq::detail::parseMapsLine);
    const vq::detail::MappedModule* exe = nullptr;
    for (std::size_t i = 0; i < maps.moduleCount; ++i) {
        const auto& m = maps.modules[i];
        EXPECT_TRUE(m.executable);
        EXPECT_LT(m.base, m.end);
        if (i > 0) {
            // Modules come in ascending order without overlap; an end equal to the next base is
            // allowed.
            EXPECT_LE(maps.modules[i - 1].end, m.base);
        }
        // The end is exclusive. The pointer stays valid after the loop because it refers into the
        // static maps.
        if (code >= m.base && code < m.end) exe = &m;
    }
    ASSERT_NE(exe, nullptr) << "no module holds this program's code";
    EXPECT_EQ(std::string(maps.path(*exe)), self);

    // The reported stack range has to contain the very address passed in, again with an exclusive
    // end.
    EXPECT_LE(maps.stackRangeStart, sp);
    EXPECT_LT(sp, maps.stackRangeEnd);
}

}  // namespace
