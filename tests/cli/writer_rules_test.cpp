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
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/archive_bytes.h"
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

// The writers above and unpack, which writes its members into output's folder.
std::vector<Writer> EveryWriter() {
    std::vector<Writer> writers(std::begin(kWriters), std::end(kWriters));
    writers.push_back(
        {"unpack", [](const TempFolder& folder, const std::string& output) {
             folder.Make("source");
             WriteFile(folder / "source/member", "aaaaaaaaaabc");
             EXPECT_EQ(RunQuob({"pack", folder / "source", folder / "x.quob"}).exitCode, 0);
             return std::vector<std::string>{"unpack", folder / "x.quob",
                                             output.substr(0, output.find_last_of("/\\"))};
         }});
    return writers;
}

// Files that have the shape of the program's temporaries but that no run of it made, a person's
// own and members just extracted, are left as they are by every writer that writes beside them.
TEST(WriterRules, FilesOfATemporarysShapeThatNoRunMadeSurviveEveryWriter) {
    const std::map<std::string, std::string> members = {{".quob-mem456", "abc"},
                                                        {".quob-rle-mem456", "def"}};
    const std::map<std::string, std::string> own = {{".quob-abc123", "a person's file"},
                                                    {".quob-rle-abc123", "another"}};
    std::vector<Writer> writers = EveryWriter();
    // An edit rewrites the archive at output, which is made there first.
    writers.push_back({"rename", [](const TempFolder& folder, const std::string& output) {
                           WriteFile(folder / "plain", "aaaaaaaaaabc");
                           EXPECT_EQ(RunQuob({"add", output, folder / "plain"}).exitCode, 0);
                           return std::vector<std::string>{"rename", output, "plain", "other"};
                       }});
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.label);
        TempFolder folder;
        const std::string out = folder.Make("out");
        for (const auto& [name, text] : own) {
            WriteFile(out + "/" + name, text);
        }
        WriteBytes(folder / "members.quob",
                   MakeArchive(0, {".quob-mem456?1?4", ".quob-rle-mem456?4?7"}, BytesOf("abcdef")));
        const RunResult extracted = RunQuob({"unpack", folder / "members.quob", out});
        ASSERT_EQ(extracted.exitCode, 0) << extracted.err;

        const RunResult result = RunQuob(writer.arguments(folder, out + "/result"));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        for (const auto* planted : {&own, &members}) {
            for (const auto& [name, text] : *planted) {
                EXPECT_TRUE(Exists(out + "/" + name) && ReadFile(out + "/" + name) == text) << name;
            }
        }
    }
}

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

// The same rule for every part of the path, not only its last: a stranger's link to their own
// folder, met anywhere on the way through a shared sticky folder (also through a link of ours),
// would have root write where that user chose.
TEST(WriterRules, AStrangersLinkAnywhereOnTheWayThroughASharedStickyFolderIsRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no sticky folders and no owners of links to tell apart";
#else
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "needs root to make a link that belongs to another user";
    }
    struct Case {
        const char* label;
        const char* output;  // below the test's folder
        bool refused;
    };
    // tmp is sticky and open to all; tmp/evil is the stranger's link to their folder theirs,
    // tmp/mine the folder owner's link to it, and ours and tmp/ours are our links to tmp/evil.
    const Case cases[] = {
        {"the stranger's link right below the sticky folder", "tmp/evil/result", true},
        {"the stranger's link further up", "tmp/evil/sub/result", true},
        {"reached through our link outside", "ours/result", true},
        {"reached through our link inside", "tmp/ours/sub/result", true},
        {"the folder owner's link", "tmp/mine/result", false},
    };
    for (const Writer& writer : EveryWriter()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer.label) + ", " + c.label);
            TempFolder folder;
            const std::string shared = folder.Make("tmp");
            ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
            const std::string theirs = folder.Make("theirs/sub");
            WriteFile(folder / "theirs/keep", "theirs");
            ASSERT_EQ(::chown((folder / "theirs").c_str(), kOtherUser, kOtherUser), 0);
            std::filesystem::create_directory_symlink(folder / "theirs", folder / "tmp/evil");
            ASSERT_EQ(::lchown((folder / "tmp/evil").c_str(), kOtherUser, kOtherUser), 0);
            std::filesystem::create_directory_symlink(folder / "theirs", folder / "tmp/mine");
            std::filesystem::create_directory_symlink(folder / "tmp/evil", folder / "ours");
            std::filesystem::create_directory_symlink("evil", folder / "tmp/ours");

            const RunResult result = RunQuob(writer.arguments(folder, folder / c.output));
            if (c.refused) {
                EXPECT_EQ(result.exitCode, 1);
                EXPECT_NE(result.err.find("ссылка другого пользователя"), std::string::npos)
                    << result.err;
                EXPECT_EQ(EntryNames(folder / "theirs"), (std::set<std::string>{"keep", "sub"}));
                EXPECT_EQ(EntryNames(folder / "theirs/sub"), std::set<std::string>{});
            } else {
                EXPECT_EQ(result.exitCode, 0) << result.err;
            }
        }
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
