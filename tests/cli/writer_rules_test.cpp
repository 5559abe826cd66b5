// The rules every writer of the tool shares, shown through each of them: a symbolic link at the
// output is followed the same way (and refused in a shared sticky folder when a stranger owns
// it), a read-only output is refused, and control characters never reach the terminal raw.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/cli_runner.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace quob::test {
namespace {

#ifndef _WIN32
constexpr uid_t kOtherUser = 4242;
#endif

struct Writer {
    const char* label;
    // The tool's arguments writing to output, with inputs laid out in folder.
    std::vector<std::string> (*arguments)(const TempFolder& folder, const std::string& output);
};

const Writer kWriters[] = {
    {"pack",
     [](const TempFolder& folder, const std::string& output) {
         folder.Make("source");
         WriteFile(folder / "source/a.txt", "aaaaaaaaaabc");
         return std::vector<std::string>{"pack", folder / "source", output};
     }},
    {"rle encode",
     [](const TempFolder& folder, const std::string& output) {
         WriteFile(folder / "plain", "aaaaaaaaaabc");
         return std::vector<std::string>{"rle", "encode", folder / "plain", output};
     }},
    {"rle decode",
     [](const TempFolder& folder, const std::string& output) {
         WriteFile(folder / "plain", "aaaaaaaaaabc");
         EXPECT_EQ(RunQuob({"rle", "encode", folder / "plain", folder / "stream"}).exitCode, 0);
         return std::vector<std::string>{"rle", "decode", folder / "stream", output};
     }},
};

TEST(WriterRules, ALinkAtTheOutputIsFollowedAndTheLinkStays) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#else
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.label);
        TempFolder folder;
        WriteFile(folder / "victim", "old");
        std::filesystem::create_symlink(folder / "victim", folder / "link");
        const RunResult result = RunQuob(writer.arguments(folder, folder / "link"));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(ReadFile(folder / "victim"), "old");
        EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
    }
#endif
}

TEST(WriterRules, AStrangersLinkInASharedStickyFolderIsRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no sticky folders and no owners of links to tell apart";
#else
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "needs root to make a link that belongs to another user";
    }
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.label);
        TempFolder folder;
        const std::string shared = folder.Make("tmp");
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        WriteFile(folder / "victim", "precious");
        const std::string link = shared + "/x.out";
        std::filesystem::create_symlink(folder / "victim", link);
        ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherUser), 0);
        const RunResult result = RunQuob(writer.arguments(folder, link));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.rfind("quob: " + link + ": Символическая ссылка", 0), 0u)
            << result.err;
        EXPECT_EQ(ReadFile(folder / "victim"), "precious");
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
#endif
}

TEST(WriterRules, AReadOnlyOutputIsRefusedAndKept) {
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.label);
        TempFolder folder;
        WriteFile(folder / "out", "previous");
        std::filesystem::permissions(folder / "out", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::others_read);
        const RunResult result = RunQuob(writer.arguments(folder, folder / "out"));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("только для чтения"), std::string::npos) << result.err;
        EXPECT_EQ(ReadFile(folder / "out"), "previous");
        const std::set<std::string> left = EntryNames(folder.Path());
        EXPECT_EQ(std::count_if(left.begin(), left.end(),
                                [](const std::string& name) { return name.front() == '.'; }),
                  0);
    }
}

// A name that could retitle the terminal or move its cursor is written out in every message.
TEST(WriterRules, ControlCharactersInNamesNeverReachTheTerminalRaw) {
    TempFolder folder;
    std::string archive = "QUOB1";
    archive += '\0';
    archive += '\x01';
    archive += "evil\x1b]0;owned\x07\x1b[2J.txt?1?1";
    archive += '\x02';
    archive += '\x01';
    WriteFile(folder / "bad.quob", archive);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", folder / "bad.quob"},
          std::vector<std::string>{"unpack", folder / "bad.quob", folder / "out"},
          std::vector<std::string>{"pack", folder / "missing\x1b[31m", folder / "x.quob"}}) {
        SCOPED_TRACE(args.front());
        const RunResult result = RunQuob(args);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find('\x07'), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("\\x1b"), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace quob::test
