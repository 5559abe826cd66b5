// The file layer's Windows side: ordinary files by attributes, paths past 260 characters, names
// the file system would change, and publication by a move over the target.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "archive/archive.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/fd_io.h"
#include "platform/files.h"
#include "platform/published_file.h"
#include "platform/win32_support.h"
#include "tests/support/byte_builders.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_observer.h"
#include "tests/support/temp_folder.h"

namespace quob::test {
namespace {

// Sets up files in temporary folders, runs the library's file functions on them, and judges the
// outcome from outside through raw attribute calls, directory listings and the bytes read back.
// The tests that touch the disk each make their own folder, so none depends on another's
// leftovers; the checks on names and name keys work on strings alone. SetAttributes has to return
// void because ASSERT_TRUE leaves the function it stands in: a failure ends this helper and marks
// the test failed, but the calling test still runs on.
void SetAttributes(const std::string& path, DWORD attributes) {
    ASSERT_TRUE(::SetFileAttributesW(win32::LongPath(path).c_str(), attributes)) << path;
}

// A failed query returns INVALID_FILE_ATTRIBUTES, which has every bit set, so a missing file looks
// hidden and read-only to the bit tests below.
DWORD Attributes(const std::string& path) {
    return ::GetFileAttributesW(win32::LongPath(path).c_str());
}

TEST(FilesOnWindows, HiddenAndSystemFilesAreNotOrdinary) {
    TempFolder dir;
    for (const char* name : {"b", "A", "я", "hidden", "system", "read-only", ".dotted"}) {
        WriteBytes(dir / name, BytesOf("x"));
    }
    dir.Make("folder");
    SetAttributes(dir / "hidden", FILE_ATTRIBUTE_HIDDEN);
    SetAttributes(dir / "system", FILE_ATTRIBUTE_SYSTEM);
    SetAttributes(dir / "read-only", FILE_ATTRIBUTE_READONLY);
    // A name starting with a dot is no mark of its own here: wine marks such files hidden, as
    // the POSIX side counts them, while Windows itself does not.
    const bool dotHidden = (Attributes(dir / ".dotted") & FILE_ATTRIBUTE_HIDDEN) != 0;
    // The order matters, as vectors are compared element by element: names go by their bytes, so
    // "A" (0x41) precedes "b" (0x62), "я" (0xD1 first) comes last, and ".dotted" (0x2E first) goes
    // to the front.
    std::vector<std::string> expected = {"A", "b", "read-only", "я"};
    if (!dotHidden) {
        expected.insert(expected.begin(), ".dotted");
    }
    EXPECT_EQ(ListOrdinaryFiles(dir.Path()), expected);
    // Named by a person, a hidden or system file is a file all the same.
    for (const char* name : {"hidden", "system", "read-only"}) {
        EXPECT_TRUE(IsNamedFile(dir / name)) << name;
    }
    EXPECT_FALSE(IsNamedFile(dir / "folder"));
    // Windows refuses to delete a file that is marked read-only, so the mark comes off before the
    // folder is cleaned up.
    SetAttributes(dir / "read-only", FILE_ATTRIBUTE_NORMAL);
}

TEST(FilesOnWindows, PathsLongerThan260CharactersWork) {
    TempFolder dir;
    std::string deep = dir.Path();
    while (deep.size() < 400) {
        deep += "\\папка-с-довольно-длинным-именем";
    }
    CreateFolders(deep);
    ASSERT_TRUE(FolderExists(deep));
    const std::string source = JoinPath(deep, "source");
    CreateFolder(source);
    WriteBytes(PathArg(JoinPath(source, "файл.txt")), BytesOf("long way down"));
    EXPECT_EQ(ListOrdinaryFiles(source), std::vector<std::string>{"файл.txt"});

    RecordingObserver observer;
    const std::string archive = JoinPath(deep, "архив.quob");
    ASSERT_TRUE(CreateArchive(source, archive, 1, observer));
    const std::string out = JoinPath(deep, "out");
    ASSERT_TRUE(ExtractArchive(archive, out, observer));
    EXPECT_EQ(ReadBytes(PathArg(JoinPath(out, "файл.txt"))), BytesOf("long way down"));
    CopyFileReplacing(JoinPath(out, "файл.txt"), JoinPath(out, "копия.txt"));
    EXPECT_EQ(ListOrdinaryFiles(out), (std::vector<std::string>{"копия.txt", "файл.txt"}));
    // Starts from the first folder of the chain, so the removal has to walk down through the long
    // paths itself.
    RemoveFolderTree(JoinPath(dir.Path(), "папка-с-довольно-длинным-именем"));
    EXPECT_TRUE(ListOrdinaryFiles(dir.Path()).empty());
}

TEST(FilesOnWindows, DeviceNamesAndTrailingDotsOrSpacesAreRefused) {
    // The match ignores letter case, everything from the first dot on, and spaces before that dot,
    // as in "nul .txt". The last name ends in a superscript one, U+00B9, which counts as a port
    // digit.
    for (const char* name : {"CON", "con", "Nul.txt", "aux.tar.gz", "PRN", "COM1", "com9.log",
                             "LPT1", "lpt0", "CONIN$", "nul .txt", "COM\xC2\xB9"}) {
        EXPECT_EQ(FileNameProblem(name), FileNameRefusal::kDeviceName) << name;
    }
    for (const char* name : {"name.", "name ", "a.b.", "..."}) {
        EXPECT_EQ(FileNameProblem(name), FileNameRefusal::kTrailingDotOrSpace) << name;
    }
    // Each "ж" is one UTF-16 unit but two UTF-8 bytes: 255 of them make 510 bytes and still pass,
    // so the limit does not count bytes.
    std::string longest;
    for (int i = 0; i < 255; ++i) {
        longest += "ж";
    }
    EXPECT_EQ(FileNameProblem(longest), std::nullopt);
    EXPECT_EQ(FileNameProblem(longest + "ж"), FileNameRefusal::kTooLong);
    // Near misses: a port name with no digit or with two, a device name inside a longer word, and
    // one standing only after the dot.
    for (const char* name :
         {"CONSOLE", "COM", "COM10", "LPT", "nul_", "xnul", ".con", "a.CON", "name.txt", "Ёж"}) {
        EXPECT_EQ(FileNameProblem(name), std::nullopt) << name;
    }
}

TEST(FilesOnWindows, NamesDifferingInLetterCaseAreOneFile) {
    EXPECT_EQ(FileNameKey("Ёж.TXT"), FileNameKey("ёж.txt"));
    // Only case is folded: "Ё" and "Е" remain different letters.
    EXPECT_NE(FileNameKey("Ёж.txt"), FileNameKey("Еж.txt"));
}

TEST(FilesOnWindows, PublishedFileTakesTheTargetsPlaceWithoutItsTemporaryMark) {
    TempFolder dir;
    const std::string target = dir / "цель.txt";
    WriteBytes(PathArg(target), BytesOf("old"));
    {
        PendingFile pending(target);
        // The vector from BytesOf lives until the end of this full expression, so its pointer is
        // valid during the call; the length is given by hand and must match the text.
        WriteAll(pending.Fd(), BytesOf("new").data(), 3, target);
        // Written under a hidden name: no listing of ordinary files sees it meanwhile.
        EXPECT_EQ(ListOrdinaryFiles(dir.Path()), std::vector<std::string>{"цель.txt"});
        // Unlike the listing above, EntryNames counts hidden entries: the target and the
        // temporary.
        EXPECT_EQ(EntryNames(dir.Path()).size(), 2u);
        pending.Publish();
    }
    EXPECT_EQ(ReadBytes(PathArg(target)), BytesOf("new"));
    EXPECT_EQ(Attributes(target) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u);
    EXPECT_EQ(EntryNames(dir.Path()), std::set<std::string>{"цель.txt"});
    {
        // Leaving the scope without Publish drops the temporary and leaves the target as it was.
        PendingFile abandoned(target);
        WriteAll(abandoned.Fd(), BytesOf("lost").data(), 4, target);
    }
    EXPECT_EQ(ReadBytes(PathArg(target)), BytesOf("new"));
    EXPECT_EQ(EntryNames(dir.Path()), std::set<std::string>{"цель.txt"});
    // A read-only target is refused by default, and replaced where the rules let it be.
    SetAttributes(target, FILE_ATTRIBUTE_READONLY);
    // The refusal comes from the constructor, before any content is written.
    try {
        PendingFile refused(target);
        ADD_FAILURE() << "a read-only target was taken";
    } catch (const Error& failure) {
        EXPECT_EQ(failure.number(), kErrorReadOnlyTarget);
    }
    PublishRules rules;
    rules.refuseReadOnly = false;
    PendingFile replacing(target, rules);
    WriteAll(replacing.Fd(), BytesOf("newer").data(), 5, target);
    replacing.Publish(0666);
    EXPECT_EQ(ReadBytes(PathArg(target)), BytesOf("newer"));
}

TEST(FilesOnWindows, PosixPublicationTestsDoNotApply) {
    GTEST_SKIP() << "publish_test.cpp is not built here: it locks temporaries with flock, forks "
                    "their writers, and follows links in sticky folders, none of which Windows "
                    "has; the test above covers the Windows publication";
}

}  // namespace
}  // namespace quob::test
