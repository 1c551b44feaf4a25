// Reading build ids: the id dump_syms reports for the same file, and no id (not a crash) for
// files that are not ELF or are cut short.

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "child_process.h"
#include "crash/elf_build_id.h"
#include "crash_test_support.h"

namespace {

// Upper case and two digits per byte, since the result is compared as exact text: the bytes 0x0A,
// 0xFF give "0AFF". The buffer holds those two digits and the terminating null.
std::string hex(const std::uint8_t* bytes, std::size_t n) {
    std::string s;
    char b[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", bytes[i]);
        s += b;
    }
    return s;
}

TEST(ElfBuildId, IsTheCodeIdThatDumpSymsReports) {
    const std::string tools = vqtest::minidumpToolsError();
    ASSERT_EQ(tools, "");
    std::uint8_t id[vq::detail::kMaxBuildIdBytes];
    std::size_t length = 0;
    ASSERT_TRUE(vq::detail::readElfBuildId(VQ_CRASH_HELPER, id, &length));
    const auto run = vqtest::runProgram({vqtest::minidumpTool("dump_syms"), VQ_CRASH_HELPER});
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    const auto codeId = run.linesAfter("INFO CODE_ID ");
    // Exactly one line is required before codeId[0] is read; an empty result would make that
    // access invalid.
    ASSERT_EQ(codeId.size(), 1u) << run.out.substr(0, 300);
    EXPECT_EQ(hex(id, length), codeId[0]);
}

TEST(ElfBuildId, NoneForFilesThatAreNotWholeElf) {
    vqtest::TempDir dir;
    std::ifstream helper(VQ_CRASH_HELPER, std::ios::binary);
    // A 64-bit ELF header takes 64 bytes, so 200 bytes keep it whole and cut the file off after
    // it. The reader therefore gets past the header checks and must notice the missing data
    // itself.
    std::string head(200, '\0');
    helper.read(head.data(), static_cast<std::streamsize>(head.size()));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text", "just some text, long enough to be read as an ELF header if nobody checked it\n"},
        {"empty", ""},
        {"truncated-elf", head},  // header says there are program headers further on
    };
    for (const auto& c : cases) {
        const std::string path = dir.path() + "/" + c.name;
        // The stream is a temporary, closed by the end of the statement, so the bytes are on disk
        // before the reader opens the path.
        std::ofstream(path, std::ios::binary) << c.bytes;
        std::uint8_t id[vq::detail::kMaxBuildIdBytes];
        std::size_t length = 0;
        EXPECT_FALSE(vq::detail::readElfBuildId(path.c_str(), id, &length)) << c.name;
    }
    std::uint8_t id[vq::detail::kMaxBuildIdBytes];
    std::size_t length = 0;
    // A path that was never created must also give false, as a failed open.
    EXPECT_FALSE(vq::detail::readElfBuildId((dir.path() + "/missing").c_str(), id, &length));
}

}  // namespace
