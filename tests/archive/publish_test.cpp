// The one way a file is published, and the rules every writer shares: links in shared folders,
// read-only targets, dead temporaries, FIFOs, free space, and names shown in messages.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "archive/archive.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "messages/error_texts.h"
#include "platform/fd_io.h"
#include "platform/in_progress_files.h"
#include "platform/io_faults.h"
#include "platform/published_file.h"
#include "platform/shown_text.h"
#include "platform/temporary_names.h"
#include "tests/support/byte_builders.h"
#include "tests/support/file_contents.h"
#include "tests/support/process.h"
#include "tests/support/recording_observer.h"
#include "tests/support/temp_folder.h"

namespace quob::test {
namespace {

constexpr uid_t kOtherUser = 4242;

void Publish(const std::string& target, const std::string& text, PublishRules rules = {}) {
    PendingFile file(target, rules);
    WriteAll(file.Fd(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), target);
    file.Publish();
}

class PublishTest : public ::testing::Test {
  protected:
    void TearDown() override {
        DisarmFaults();
        EXPECT_EQ(InProgressFileCount(), 0u) << "every temporary name is forgotten once gone";
    }
    TempFolder dir_;
};

// Both ways to a name: unnamed and linked, or (where the file system has no unnamed files) a
// locked temporary renamed into place. Either way nothing but the target is left.
TEST_F(PublishTest, NewAndReplacedFilesAppearWholeAndLeaveNothingBeside) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named temporary");
        const std::string folder = dir_.Make(unnamed ? "unnamed" : "named");
        if (!unnamed) {
            ArmFault(FaultyCall::UnnamedCreate, 1, EOPNOTSUPP, true);
        }
        Publish(folder + "/new", "fresh");
        WriteFile(folder + "/old", "previous");
        ::chmod((folder + "/old").c_str(), 0640);
        Publish(folder + "/old", "replaced");
        DisarmFaults();

        EXPECT_EQ(ReadFile(folder + "/new"), "fresh");
        EXPECT_EQ(ReadFile(folder + "/old"), "replaced");
        EXPECT_EQ(ModeOf(folder + "/new"), DefaultFileMode());
        EXPECT_EQ(ModeOf(folder + "/old"), 0640u) << "a replaced file keeps its mode";
        EXPECT_EQ(EntryNames(folder), (std::set<std::string>{"new", "old"}));
    }
}

TEST_F(PublishTest, AnAbandonedFileLeavesTheTargetAsItWas) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named temporary");
        const std::string folder = dir_.Make(unnamed ? "unnamed" : "named");
        WriteFile(folder + "/target", "previous");
        if (!unnamed) {
            ArmFault(FaultyCall::UnnamedCreate, 1, EOPNOTSUPP, true);
        }
        {
            PendingFile file(folder + "/target");
            WriteAll(file.Fd(), reinterpret_cast<const std::uint8_t*>("half"), 4, "target");
            EXPECT_EQ(InProgressFileCount(), unnamed ? 0u : 1u);
        }
        DisarmFaults();
        EXPECT_EQ(ReadFile(folder + "/target"), "previous");
        EXPECT_EQ(EntryNames(folder), std::set<std::string>{"target"});
    }
}

// What a signal handler does: every temporary name in progress is unlinked at once.
TEST_F(PublishTest, FilesInProgressCanBeRemovedAllAtOnce) {
    ArmFault(FaultyCall::UnnamedCreate, 1, EOPNOTSUPP, true);
    PendingFile first(dir_ / "a");
    PendingFile second(dir_ / "b");
    EXPECT_EQ(TemporariesIn(dir_.Path()).size(), 2u);
    RemoveInProgressFiles();
    EXPECT_EQ(TemporariesIn(dir_.Path()).size(), 0u);
}

// A writer in a child process, part-way through a file published under a temporary name: it holds
// on, as a live writer does, until it is killed, and then it is a dead run's temporary.
class ChildWriter : public HoldingChild {
  public:
    explicit ChildWriter(const std::string& target)
        : HoldingChild([target] {
              ArmFault(FaultyCall::UnnamedCreate, 1, EOPNOTSUPP, true);
              FirstCleanupOf(ParentFolder(target));  // the test's own write is the one to clean
              // Never destroyed: a killed writer removes nothing.
              auto* file = new PendingFile(target);
              WriteAll(file->Fd(), reinterpret_cast<const std::uint8_t*>("part"), 4, target);
              return true;
          }) {}
};

// The temporary that the writer started by start leaves in folder.
std::string TemporaryOf(const std::string& folder, const std::function<void()>& start) {
    const std::vector<std::string> before = TemporariesIn(folder);
    start();
    for (const std::string& name : TemporariesIn(folder)) {
        if (std::find(before.begin(), before.end(), name) == before.end()) {
            return name;
        }
    }
    ADD_FAILURE() << "the writer made no temporary";
    return std::string();
}

void CopyMark(const std::string& from, const std::string& to) {
    char mark[64];
    const ssize_t length = ::getxattr(from.c_str(), "user.quob.temporary", mark, sizeof mark);
    ASSERT_GT(length, 0) << "a temporary carries the mark";
    ASSERT_EQ(
        ::setxattr(to.c_str(), "user.quob.temporary", mark, static_cast<std::size_t>(length), 0),
        0);
}

// Only what a run of ours made and left when it died goes: a person's file or an extracted member
// of any temporary's shape stays, as does a copy of a dead temporary (its mark names another
// file), a live writer's temporary and another user's.
TEST_F(PublishTest, OnlyOurDeadRunsTemporariesGoWithTheNextWriteThere) {
    const std::string folder = dir_.Make("shared");
    if (!KeepsTemporaryMarks(folder)) {
        GTEST_SKIP() << "this file system keeps no marks: dead runs' temporaries stay there";
    }
    const std::map<std::string, std::string> planted = {
        {".quob-dead01", "a person's file of a temporary's shape"},
        {".quob-rle-dead02", "the shape earlier builds gave the codec's temporaries"},
        {".quob-notours-at-all", "other shape"},
        {".quobx-abcdef", "other prefix"},
    };
    for (const auto& [name, text] : planted) {
        WriteFile(folder + "/" + name, text);
    }
    std::optional<ChildWriter> deadWriter;
    const std::string dead = TemporaryOf(folder, [&] { deadWriter.emplace(folder + "/a"); });
    deadWriter.reset();
    ASSERT_FALSE(dead.empty());
    WriteFile(folder + "/.quob-copy01", ReadFile(folder + "/" + dead));
    CopyMark(folder + "/" + dead, folder + "/.quob-copy01");
    std::optional<ChildWriter> liveWriter;
    const std::string alive = TemporaryOf(folder, [&] { liveWriter.emplace(folder + "/b"); });
    std::optional<ChildWriter> strangersWriter;
    std::string strangers;
    if (RunningAsRoot()) {
        strangers = TemporaryOf(folder, [&] { strangersWriter.emplace(folder + "/c"); });
        strangersWriter.reset();
        ASSERT_EQ(::chown((folder + "/" + strangers).c_str(), kOtherUser, kOtherUser), 0);
    }

    Publish(folder + "/result", "x");

    std::set<std::string> expected = {alive, ".quob-copy01", "result"};
    for (const auto& [name, text] : planted) {
        expected.insert(name);
        EXPECT_EQ(ReadFile(folder + "/" + name), text);
    }
    if (!strangers.empty()) {
        expected.insert(strangers);
    }
    EXPECT_EQ(EntryNames(folder), expected) << dead << " is the dead run's temporary";
}

// A published file keeps nothing of the temporary it was: no later clean-up could take it for one
// even under a temporary's name.
TEST_F(PublishTest, APublishedFileCarriesNoMark) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named temporary");
        const std::string folder = dir_.Make(unnamed ? "unnamed" : "named");
        if (!unnamed) {
            ArmFault(FaultyCall::UnnamedCreate, 1, EOPNOTSUPP, true);
        }
        WriteFile(folder + "/old", "previous");
        Publish(folder + "/new", "fresh");
        Publish(folder + "/old", "replaced");
        DisarmFaults();
        for (const char* name : {"/new", "/old"}) {
            EXPECT_LT(::getxattr((folder + name).c_str(), "user.quob.temporary", nullptr, 0), 0)
                << name;
        }
    }
}

TEST_F(PublishTest, ReadOnlyTargetIsRefusedAndKept) {
    WriteFile(dir_ / "archive.quob", "previous");
    ASSERT_EQ(::chmod((dir_ / "archive.quob").c_str(), 0444), 0);
    try {
        Publish(dir_ / "archive.quob", "new");
        FAIL() << "a read-only file must not be replaced";
    } catch (const Error& error) {
        EXPECT_NE(DescribeError(error).find("только для чтения"), std::string::npos)
            << DescribeError(error);
        EXPECT_NE(DescribeError(error).find(dir_ / "archive.quob"), std::string::npos);
    }
    EXPECT_EQ(ReadFile(dir_ / "archive.quob"), "previous");
    EXPECT_EQ(EntryNames(dir_.Path()), std::set<std::string>{"archive.quob"});

    PublishRules members;
    members.refuseReadOnly = false;
    members.links = LinkAtTarget::Replace;
    Publish(dir_ / "archive.quob", "member", members);
    EXPECT_EQ(ReadFile(dir_ / "archive.quob"), "member");
}

// The kernel's protected_symlinks rule, whatever the system's setting: in a sticky folder that
// everyone may write to, a link is followed only when it is ours or the folder owner's.
TEST_F(PublishTest, LinksInSharedStickyFoldersAreFollowedOnlyWhenTrusted) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "needs root to make links that belong to another user";
    }
    struct Case {
        const char* label;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"stranger's link in /tmp-like folder", 01777, 0, kOtherUser, false},
        {"own link there", 01777, 0, 0, true},
        {"the folder owner's link there", 01777, kOtherUser, kOtherUser, true},
        {"stranger's link in a non-sticky folder", 0777, 0, kOtherUser, true},
        {"stranger's link in a sticky folder others cannot write", 01755, 0, kOtherUser, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string folder = dir_.Make("shared" + std::to_string(index++));
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
        const std::string victim = dir_ / ("victim" + std::to_string(index));
        WriteFile(victim, "precious");
        const std::string link = folder + "/x.quob";
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

        if (c.followed) {
            Publish(link, "through the link");
            EXPECT_EQ(ReadFile(victim), "through the link");
            struct stat info {};
            ASSERT_EQ(::lstat(link.c_str(), &info), 0);
            EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
        } else {
            try {
                Publish(link, "through the link");
                ADD_FAILURE() << "the link was followed";
            } catch (const Error& error) {
                EXPECT_NE(DescribeError(error).find("символическая ссылка"), std::string::npos)
                    << DescribeError(error);
            }
            EXPECT_EQ(ReadFile(victim), "precious");
        }
    }
}

TEST_F(PublishTest, AFifoIsNeverWaitedFor) {
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    try {
        OpenRegularFileForReading(dir_ / "pipe");
        FAIL() << "a FIFO opened as a file";
    } catch (const Error& error) {
        EXPECT_NE(DescribeError(error).find("не является обычным файлом"), std::string::npos);
    }
}

// A member replaced by a FIFO after the folder was listed fails the save with a message, at
// once, and the previous archive stays.
TEST_F(PublishTest, MemberSwappedForAFifoDuringASaveFailsClearly) {
    const std::string source = dir_.Make("source");
    WriteFile(source + "/a.txt", "first");
    WriteFile(source + "/b.txt", "second");
    WriteFile(dir_ / "x.quob", "previous");
    class SwappingObserver : public RecordingObserver {
      public:
        explicit SwappingObserver(std::string victim) : victim_(std::move(victim)) {}
        void OnItem(const std::string& name) override {
            RecordingObserver::OnItem(name);
            if (!swapped_) {
                swapped_ = true;
                ::unlink(victim_.c_str());
                ::mkfifo(victim_.c_str(), 0600);
            }
        }

      private:
        std::string victim_;
        bool swapped_ = false;
    } observer(source + "/b.txt");

    EXPECT_FALSE(CreateArchive(source, dir_ / "x.quob", kMethodRle, observer));
    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_NE(observer.errors[0].find("b.txt"), std::string::npos) << observer.errors[0];
    EXPECT_EQ(ReadFile(dir_ / "x.quob"), "previous");
}

TEST_F(PublishTest, FreeSpaceIsCheckedBeforeAnythingIsWritten) {
    EXPECT_NO_THROW(RequireFreeSpace(dir_.Path(), 1024, 1, kReasonExtracting, "x.quob"));
    try {
        RequireFreeSpace(dir_ / "not/yet/made", std::uint64_t{1} << 62, 3, kReasonExtracting,
                         "x.quob");
        FAIL() << "4 EiB fit";
    } catch (const Error& error) {
        EXPECT_EQ(error.number(), kErrorNoSpace);
        EXPECT_NE(DescribeError(error).find("Ничего не записано"), std::string::npos);
        EXPECT_NE(DescribeError(error).find("распаковки"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "not"));
}

TEST(ShownText, ControlCharactersAreWrittenOut) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain.txt", "plain.txt"},
        {"Архив Ёлки.quob", "Архив Ёлки.quob"},
        {"\x1b]0;pwned\x07.txt", "\\x1b]0;pwned\\x07.txt"},
        {"a\nb\tc\x7f", "a\\x0ab\\x09c\\x7f"},
        {"csi\xc2\x9b"
         "31m",
         "csi\\u009b31m"},
        {"lone\x9b", "lone\\x9b"},
        {"cut\xd0", "cut\\xd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownText(c.in), c.out) << c.in;
    }
}

}  // namespace
}  // namespace quob::test
