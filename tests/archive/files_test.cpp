// The core file layer: listing, replacing copies, renames, folders and names in Windows-1251.

#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/error.h"
#include "base/error_numbers.h"
#include "messages/error_texts.h"
#include "platform/codepage.h"
#include "platform/errno_error.h"
#include "tests/support/byte_builders.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace quob::test {
namespace {

// The order is that of the bytes, so A comes before a and я comes last. Hidden files, folders,
// links and FIFOs are left out of the list, while IsNamedFile is more lenient about a path given
// outright.
TEST(Files, ListsOnlyOrdinaryFilesSortedByName) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows and FIFOs do not exist there; "
                    "FilesOnWindows.HiddenAndSystemFilesAreNotOrdinary lists by attributes";
#else
    TempFolder dir;
    for (const char* name : {"b", "A", "a", "я", ".hidden"}) {
        WriteBytes(dir / name, BytesOf("x"));
    }
    dir.Make("folder");
    ASSERT_EQ(::symlink("a", (dir / "link").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(ListOrdinaryFiles(dir.Path()), (std::vector<std::string>{"A", "a", "b", "я"}));
    // A path a person named may be a hidden file or a link to a file, never anything else.
    for (const char* name : {"a", ".hidden", "link"}) {
        EXPECT_TRUE(IsNamedFile(dir / name)) << name;
    }
    for (const char* name : {"folder", "fifo", "missing"}) {
        EXPECT_FALSE(IsNamedFile(dir / name)) << name;
    }
    // A missing folder is an error and not an empty list.
    EXPECT_THROW(ListOrdinaryFiles(dir / "missing"), Error);
#endif
}

TEST(Files, CopyReplacesALinkWithoutFollowingItAndKeepsTheMode) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows, which has no permission bits";
#else
    TempFolder dir;
    WriteBytes(dir / "source", BytesOf("new content"));
    ASSERT_EQ(::chmod((dir / "source").c_str(), 0640), 0);
    WriteBytes(dir / "victim", BytesOf("victim"));
    // The target is relative, so it resolves inside the same folder and leads to a real file that
    // a careless copy would overwrite.
    ASSERT_EQ(::symlink("victim", (dir / "target").c_str()), 0);

    CopyFileReplacing(dir / "source", dir / "target");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "target"));
    EXPECT_EQ(ReadBytes(dir / "target"), BytesOf("new content"));
    // The mode comes from the source, 0640, and not from the file behind the old link.
    EXPECT_EQ(ModeOf(dir / "target"), 0640u);
    EXPECT_EQ(ReadBytes(dir / "victim"), BytesOf("victim"));

    dir.Make("folder");
    EXPECT_THROW(CopyFileReplacing(dir / "source", dir / "folder"), Error);
    EXPECT_THROW(CopyFileReplacing(dir / "missing", dir / "other"), Error);
    // The exact set of names shows that the two failed copies left neither a partial nor a
    // temporary file.
    EXPECT_EQ(EntryNames(dir.Path()),
              (std::set<std::string>{"folder", "source", "target", "victim"}));
#endif
}

// Past the point where the copy starts its pages on their way to the disk, several times over:
// every byte still arrives once, in order, and progress still counts the copy's own bytes.
TEST(Files, ALargeCopyArrivesWholeWithItsProgress) {
    TempFolder dir;
    // 72 MiB is a multiple of the eight bytes written per step, so the loop below fills the buffer
    // exactly and never runs past its end.
    Bytes content(std::size_t{72} << 20);
    std::uint64_t state = 12345;
    for (std::size_t at = 0; at < content.size(); at += sizeof state) {
        // Unsigned arithmetic wraps, which makes this a simple repeatable generator. Its varied
        // content reveals a block that is lost, doubled or out of place, which a constant fill
        // would hide.
        state = state * 6364136223846793005u + 1442695040888963407u;
        std::memcpy(content.data() + at, &state, sizeof state);
    }
    WriteBytes(dir / "source", content);
    std::vector<std::uint64_t> reports;
    CopyFileReplacing(dir / "source", dir / "copy",
                      [&](std::uint64_t done) { reports.push_back(done); });
    EXPECT_TRUE(ReadBytes(dir / "copy") == content);
    ASSERT_FALSE(reports.empty());
    // Equal neighbours pass; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    // The last report has to be the full size: counting reads and writes together would end at
    // twice that.
    EXPECT_EQ(reports.back(), content.size());
}

TEST(Files, RenameNoReplaceRefusesAnExistingName) {
    TempFolder dir;
    WriteBytes(dir / "from", BytesOf("1"));
    WriteBytes(dir / "to", BytesOf("2"));
    try {
        RenameNoReplace(dir / "from", dir / "to");
        ADD_FAILURE() << "replaced";
    } catch (const Error& failure) {
        // The message names the target, the path that stands in the way, and not the source.
        EXPECT_EQ(DescribeError(failure), "Файл «" + (dir / "to").string() + "» уже существует.");
    }
    EXPECT_EQ(ReadBytes(dir / "to"), BytesOf("2"));
    // This succeeds only if the refused rename left the source in place.
    RenameNoReplace(dir / "from", dir / "new");
    EXPECT_EQ(EntryNames(dir.Path()), (std::set<std::string>{"new", "to"}));
}

TEST(Files, FolderTreesAreMadeAndRemovedWithoutFollowingLinks) {
    TempFolder dir;
    // All three levels are made in one call, whereas CreateFolder below refuses a folder that
    // already exists.
    CreateFolders(dir / "a/b/c");
    EXPECT_TRUE(FolderExists(dir / "a/b/c"));
    EXPECT_THROW(CreateFolder(dir / "a"), Error);
    WriteBytes(dir / "outside", BytesOf("kept"));
    dir.Make("elsewhere");
    WriteBytes(dir / "elsewhere/inner", BytesOf("kept"));
#ifndef _WIN32  // a link needs a privilege there
    // The link sits inside the tree to be removed and points outside it. Removal must delete the
    // link itself and leave the inner file alone.
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "a/b/link").c_str()), 0);
#endif
    WriteBytes(dir / "a/b/file", BytesOf("x"));
    RemoveFolderTree(dir / "a");
    RemoveFolderTree(dir / "a");  // already gone: not a failure
    EXPECT_EQ(EntryNames(dir.Path()), (std::set<std::string>{"elsewhere", "outside"}));
    EXPECT_EQ(ReadBytes(dir / "elsewhere/inner"), BytesOf("kept"));
    WriteBytes(dir / "plain", BytesOf("x"));
    // A plain file stands where a parent folder is needed, so nothing can be made below it.
    EXPECT_THROW(CreateFolders(dir / "plain/sub"), Error);
}

// A separator already at the end is not doubled; on Windows either kind of slash counts as one.
TEST(Files, JoinPathAddsOneSeparator) {
#ifdef _WIN32
    EXPECT_EQ(JoinPath("C:\\a", "b"), "C:\\a\\b");
    EXPECT_EQ(JoinPath("C:\\a\\", "b"), "C:\\a\\b");
    EXPECT_EQ(JoinPath("C:/a/", "b"), "C:/a/b");
#else
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
#endif
    // An empty folder adds no separator, so the name stays relative and does not turn into a path
    // from the root.
    EXPECT_EQ(JoinPath("", "b"), "b");
}

TEST(CodePage, ConvertsEveryByteAndRefusesWhatWindows1251Lacks) {
    EXPECT_EQ(Utf8ToWindows1251("Ёж.txt"), std::string("\xA8\xE6.txt"));
    EXPECT_EQ(Windows1251ToUtf8("\xA8\xE6.txt"), std::string("Ёж.txt"));
    EXPECT_EQ(Utf8ToWindows1251("№€"), std::string("\xB9\x88"));
    // A character outside the code page makes the whole conversion fail; no substitute such as a
    // question mark is put in.
    EXPECT_EQ(Utf8ToWindows1251("日本"), std::nullopt);
    EXPECT_EQ(Utf8ToWindows1251("\xFF\xFE"), std::nullopt);  // not UTF-8
    // These cover a stray continuation byte, sequences cut short, overlong forms, a surrogate and
    // a value above U+10FFFF. A lenient decoder would let some of them through as ordinary
    // characters.
    for (const char* malformed : {"\x80", "a\xD0", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                                  "\xF4\x90\x80\x80", "\xD0\x41"}) {
        EXPECT_EQ(Utf8ToWindows1251(malformed), std::nullopt) << malformed;
    }
    // The unassigned byte and DEL are the characters of the same codes, as on the home platform.
    EXPECT_EQ(Windows1251ToUtf8("a\x98\x98z\x7F\x98"),
              std::string("a\xC2\x98\xC2\x98z\x7F\xC2\x98"));
    EXPECT_EQ(Utf8ToWindows1251("\xC2\x98\xD0\x81\xC2\x98\x7F"), std::string("\x98\xA8\x98\x7F"));
    EXPECT_EQ(Utf8ToWindows1251("\xC2\x97"), std::nullopt);  // U+0097: not in the code page
    EXPECT_EQ(Utf8ToWindows1251("\xC2"), std::nullopt);      // cut short
    // Each byte must survive the trip to UTF-8 and back. Zero is among them, so the converters
    // have to go by the length of the string and not stop at a NUL.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string single(1, static_cast<char>(byte));
        const std::optional<std::string> utf8 = Windows1251ToUtf8(single);
        ASSERT_TRUE(utf8) << byte;
        EXPECT_EQ(Utf8ToWindows1251(*utf8), single) << byte;
    }
}

// Every system's converter must give these characters for the upper half, so that an archive
// reads the same everywhere (the lower half is ASCII, DEL included).
TEST(CodePage, UpperHalfIsTheCodePagesOwnOnEverySystem) {
    // Covers bytes 80 to BF only, with the first byte of each row at its end; C0 to FF follow the
    // alphabet and are computed below.
    constexpr char32_t kUpperHalf[64] = {
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
        0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
        0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
        0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
        0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
        0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
        0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
        0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    };
    // Builds the expected UTF-8 by hand, so the converter is not checked against itself. It
    // handles two and three byte forms only: U+0402 gives D0 82 and U+20AC gives E2 82 AC. Values
    // below 0x80 must not come here, and the caller writes those as single bytes.
    const auto utf8Of = [](char32_t c) {
        std::string text;
        if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
        } else {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        return text + static_cast<char>(0x80 | (c & 0x3F));
    };
    for (int byte = 0; byte < 256; ++byte) {
        char32_t expected = static_cast<char32_t>(byte);
        if (byte >= 0xC0) {
            // The 64 letters run in one block from U+0410, so byte E6 gives U+0436, which is ж.
            expected = 0x0410 + static_cast<char32_t>(byte - 0xC0);  // А to я
        } else if (byte >= 0x80) {
            expected = kUpperHalf[byte - 0x80];
        }
        const std::string utf8 =
            expected < 0x80 ? std::string(1, static_cast<char>(expected)) : utf8Of(expected);
        EXPECT_EQ(Windows1251ToUtf8(std::string(1, static_cast<char>(byte))), utf8) << byte;
    }
}

// The wording depends on what is found at the path, which is why a real temporary folder is used
// for the folder texts.
TEST(ErrnoText, NamesThePathInRussian) {
    EXPECT_EQ(DescribeErrno(EACCES, "/x/y"), "Нет доступа к файлу «/x/y».");
    // A folder is called a folder.
    const TempFolder folder;
    EXPECT_EQ(DescribeErrno(EACCES, folder.Path()), "Нет доступа к папке «" + folder.Path() + "».");
    EXPECT_EQ(DescribeErrno(EPERM, folder.Path(), PathMention::kNamedBefore),
              "Нет доступа к папке.");
    EXPECT_EQ(DescribeErrno(ENOSPC, "/x"), "Недостаточно места на диске для «/x».");
    // A number without a text of its own must still yield a message that names the path.
    EXPECT_NE(DescribeErrno(12345, "/x").find("«/x»"), std::string::npos);
    try {
        ThrowErrno(ENOENT, "/missing");
    } catch (const Error& failure) {
        // The errno value itself becomes the number of the error, so callers can compare it
        // directly.
        EXPECT_EQ(failure.number(), ENOENT);
        EXPECT_NE(DescribeError(failure).find("«/missing»"), std::string::npos);
    }
}

// The tool names the file before the text ("quob: FILE: text"), so its texts leave it out.
TEST(ErrnoText, LeavesOutAPathNamedBeforeIt) {
    constexpr PathMention kNamed = PathMention::kNamedBefore;
    EXPECT_EQ(DescribeErrno(EACCES, "/x/y", kNamed), "Нет доступа к файлу.");
    EXPECT_EQ(DescribeErrno(ENOSPC, "/x", kNamed), "Недостаточно места на диске.");
    EXPECT_EQ(DescribeErrno(12345, "/x", kNamed), "Ошибка (код 12345).");
    const Error damaged(kErrorDuplicateName, {.path = "/a.quob", .name = "b"});
    EXPECT_EQ(DescribeError(damaged), "Архив «/a.quob» повреждён: файл «b» записан в нём дважды.");
    // Only the archive path is dropped; the member name stays, since the prefix before the text
    // does not mention it.
    EXPECT_EQ(DescribeError(damaged, kNamed), "Архив повреждён: файл «b» записан в нём дважды.");
}

// A damaged archive's bad member name: one sentence, as the other damaged-archive texts.
TEST(DamagedArchiveText, SaysWhatIsWrongWithTheName) {
    // One kind of bad name with the sentence expected for it. detail is filled only for the
    // forbidden character, the one text that quotes something besides the name.
    struct Case {
        NameProblem problem;
        std::string name;
        std::string detail;
        std::string text;
    };
    const Case cases[] = {
        {NameProblem::kNotAName, "..\\evil", "",
         "Архив «/a.quob» повреждён: имя файла «..\\evil» недопустимо (это не имя файла)."},
        {NameProblem::kForbiddenCharacter, "a:b", ":",
         "Архив «/a.quob» повреждён: имя файла «a:b» недопустимо (в нём есть знак «:»)."},
        {NameProblem::kEmpty, "", "",
         "Архив «/a.quob» повреждён: в нём есть файл с пустым именем."},
        {NameProblem::kUnknownByte, "a\\x98", "",
         "Архив «/a.quob» повреждён: в имени файла «a\\x98» есть неизвестный знак."},
    };
    for (const Case& c : cases) {
        // The problem travels as a plain int in reason, and DescribeError picks the sentence by
        // it. The unknown byte in the last case is already spelled out as visible text, a
        // backslash and x98, so the message stays readable.
        const Error failure(kErrorBadName, {.path = "/a.quob",
                                            .name = c.name,
                                            .detail = c.detail,
                                            .reason = static_cast<int>(c.problem)});
        EXPECT_EQ(DescribeError(failure), c.text);
    }
}

}  // namespace
}  // namespace quob::test
