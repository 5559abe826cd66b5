/*
 * Checks how FsoCopyFolder copies a folder tree and what ShellSpecialFolder returns for a key. The
 * copy tests share a small source tree that SetUp builds anew for each of them, then look at the
 * names and contents that arrive or expect an Error.
 */
#include "app/shell_objects.h"

#include <sys/stat.h>

#include "base/error.h"
#include "platform/special_folders.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_fixture.h"

namespace quob {
namespace {

using test::EntryNames;
using test::Exists;
using test::FileFixture;
using test::MakeFolder;
using test::ReadFile;
using test::WriteFile;

class ShellObjectsTest : public FileFixture {
  protected:
    void SetUp() override {
        InitShellObjects();
        source_ = MakeFolder(At("work"));
        WriteFile(source_ + "/a.txt", "new a");
        WriteFile(source_ + "/.hidden", "h");
        MakeFolder(source_ + "/sub");
        WriteFile(source_ + "/sub/b.txt", "b");
    }
    std::string source_;
};

TEST_F(ShellObjectsTest, CopyFolderCreatesDestinationAndReplacesSameNames) {
    // Neither "out" nor "out/deeper" exists yet, so the copy has to create the missing parents
    // too.
    const std::string fresh = At("out/deeper/dest");
    FsoCopyFolder(source_, fresh);
    EXPECT_EQ(EntryNames(fresh), (std::set<std::string>{".hidden", "a.txt", "sub"}));
    EXPECT_EQ(ReadFile(fresh + "/sub/b.txt"), "b");

    // Copying into an existing folder merges: a.txt, present on both sides, is replaced, while
    // mine.txt, present just here, stays.
    const std::string existing = MakeFolder(At("existing"));
    WriteFile(existing + "/a.txt", "old a");
    WriteFile(existing + "/mine.txt", "mine");
    FsoCopyFolder(source_, existing);
    EXPECT_EQ(ReadFile(existing + "/a.txt"), "new a");
    EXPECT_EQ(ReadFile(existing + "/mine.txt"), "mine");
}

TEST_F(ShellObjectsTest, CopyFolderSkipsLinksAndPipes) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs, and symbolic links need a privilege there";
#else
    // Opening a FIFO for reading normally waits for a writer, so a copy that tried to read this
    // one would hang.
    ASSERT_EQ(::mkfifo((source_ + "/pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("/etc/passwd", source_ + "/link");
    const std::string dest = At("dest");
    FsoCopyFolder(source_, dest);
    EXPECT_EQ(EntryNames(dest), (std::set<std::string>{".hidden", "a.txt", "sub"}));
#endif
}

TEST_F(ShellObjectsTest, CopyFolderFailures) {
    WriteFile(At("file"), "f");
    const std::string cases[] = {
        source_,                 // into itself
        source_ + "/sub/inner",  // below itself
        At("file"),              // an existing file
        At("file/below"),        // below a file (also fails as root)
    };
    for (const std::string& destination : cases) {
        EXPECT_THROW(FsoCopyFolder(source_, destination), Error) << destination;
    }
    // The refused copy into "sub/inner" must not leave a new folder inside the source.
    EXPECT_EQ(EntryNames(source_ + "/sub"), std::set<std::string>{"b.txt"});
    EXPECT_THROW(FsoCopyFolder(At("missing"), At("dest")), Error);
    // A missing source has to be noticed before the destination is created.
    EXPECT_FALSE(Exists(At("dest")));
}

TEST_F(ShellObjectsTest, CopyFolderIntoReadOnlyFolderFails) {
    if (const char* why = test::WhyPermissionsDoNotBind()) {
        GTEST_SKIP() << why;
    }
    // Mode 0500 lets the owner list and enter the folder but create nothing in it. EXPECT_THROW
    // does not leave the test when it fails, so the mode is set back to 0700 either way.
    const std::string locked = MakeFolder(At("locked"));
    ::chmod(locked.c_str(), 0500);
    EXPECT_THROW(FsoCopyFolder(source_, locked), Error);
    ::chmod(locked.c_str(), 0700);
}

TEST(ShellSpecialFolderTest, KeyFourIsTheDesktop) {
    EXPECT_EQ(ShellSpecialFolder("4"), DesktopFolder());
    // Without this, two empty strings would satisfy the comparison above.
    EXPECT_FALSE(DesktopFolder().empty());
    // An unknown key gives an empty string, not an error.
    EXPECT_EQ(ShellSpecialFolder("5"), "");
}

}  // namespace
}  // namespace quob
