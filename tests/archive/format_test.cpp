// The archive layout byte for byte, through the writer and back through the reader.

#include "archive/format.h"

#include <gtest/gtest.h>

#include "archive/archive.h"
#include "base/error.h"
#include "messages/error_texts.h"
#include "tests/support/byte_builders.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_observer.h"
#include "tests/support/temp_folder.h"

namespace quob::test {
namespace {

// Packs small folders and compares the archive with bytes spelled out by hand, then unpacks it and
// looks at the files that come out. Pack and Unpack share one fixed archive, a.quob in the
// fixture's folder, so Unpack reads whatever was put there last, by Pack or by the test itself.
// The parameter is the method byte, and each TEST_P runs once per method. The tests outside the
// fixture fix one complete stored archive and the parsing of a single catalog entry.
class FormatTest : public ::testing::TestWithParam<std::uint8_t> {
  protected:
    std::uint8_t Method() const { return GetParam(); }

    Bytes Pack(const std::string& folder) {
        RecordingObserver observer;
        // EXPECT rather than ASSERT, since ASSERT can only be used in functions returning void;
        // after a failure the test goes on with whatever can be read.
        EXPECT_TRUE(CreateArchive(folder, dir / "a.quob", Method(), observer))
            << (observer.errors.empty() ? "" : observer.errors.front());
        return ReadBytes(dir / "a.quob");
    }

    std::string Unpack() {
        RecordingObserver observer;
        const std::string out = dir / "out";
        EXPECT_TRUE(ExtractArchive(dir / "a.quob", out, observer))
            << (observer.errors.empty() ? "" : observer.errors.front());
        return out;
    }

    TempFolder dir;
};

TEST(FormatLayout, WorkedExampleStoresTwoMembersIn33Bytes) {
    TempFolder dir;
    const std::string source = dir.Make("src");
    WriteBytes(source + "/a.txt", {0x61, 0x62, 0x63});
    WriteBytes(source + "/b.bin", {0x00, 0xFF});
    RecordingObserver observer;
    ASSERT_TRUE(CreateArchive(source, dir / "x.quob", kMethodStored, observer));

    // Positions count from 1 in the data after the catalog, and the end is exclusive: "a.txt"
    // takes 1 to 4, three bytes, and "b.bin" 4 to 6, two bytes. 0x02 closes each entry and 0x01
    // the catalog. The sum is 5 + 2 + 9 + 1 + 9 + 7 = 33.
    const Bytes expected = Concat({BytesOf("QUOB1"),
                                   {0x00, 0x01},
                                   BytesOf("a.txt?1?4"),
                                   {0x02},
                                   BytesOf("b.bin?4?6"),
                                   {0x02, 0x01, 0x61, 0x62, 0x63, 0x00, 0xFF}});
    ASSERT_EQ(expected.size(), 33u);
    EXPECT_EQ(ReadBytes(dir / "x.quob"), expected);
}

TEST_P(FormatTest, EmptyFolderGivesEightBytesAndReadsBackEmpty) {
    const std::string source = dir.Make("src");
    dir.Make("src/sub");  // folders are not stored
    // With no entries, the 0x01 that opens the catalog is followed at once by the one that closes
    // it: 5 + 1 + 1 + 1 = 8 bytes.
    EXPECT_EQ(Pack(source), Concat({BytesOf("QUOB1"), {Method(), 0x01, 0x01}}));
    EXPECT_TRUE(EntryNames(Unpack()).empty());
}

TEST_P(FormatTest, EmptyFileIsAnEntryWithEqualStartAndEnd) {
    const std::string source = dir.Make("src");
    WriteBytes(source + "/e", {});
    EXPECT_EQ(Pack(source),
              Concat({BytesOf("QUOB1"), {Method(), 0x01}, BytesOf("e?1?1"), {0x02, 0x01}}));
    const std::string out = Unpack();
    ASSERT_EQ(EntryNames(out), std::set<std::string>{"e"});
    EXPECT_TRUE(ReadBytes(out + "/e").empty());
}

TEST_P(FormatTest, CyrillicNameIsStoredInWindows1251) {
    const std::string source = dir.Make("src");
    WriteBytes(source + "/Ёж.txt", {});
    const Bytes archive = Pack(source);
    // One byte per character: 0xA8 is "Ё" and 0xE6 is "ж", so the name takes 6 bytes here against
    // 8 in UTF-8.
    const Bytes name = {0xA8, 0xE6, 0x2E, 0x74, 0x78, 0x74};
    EXPECT_EQ(archive,
              Concat({BytesOf("QUOB1"), {Method(), 0x01}, name, BytesOf("?1?1"), {0x02, 0x01}}));
    EXPECT_EQ(EntryNames(Unpack()), std::set<std::string>{"Ёж.txt"});
}

// DEL and the one byte Windows-1251 leaves unassigned stand in names that the code page's home
// platform writes; they read as U+007F and U+0098 and are written back as the same bytes.
TEST_P(FormatTest, NamesWithDelAndTheUnassignedByteRoundTripByteForByte) {
    // The entries stand in the order the writer lists them, or the final comparison would fail
    // even with every name intact. In the literals a hex escape runs on through any hex digits, so
    // the character after each one must not be such a digit; "." and "?" end it.
    const Bytes catalog = Concat({BytesOf("QUOB1"),
                                  {Method(), 0x01},
                                  BytesOf("a\x7F.txt?1?1"),
                                  {0x02},
                                  BytesOf("b\x98.txt?1?1"),
                                  {0x02},
                                  BytesOf("\x98\x7F?1?1"),
                                  {0x02, 0x01}});
    WriteBytes(dir / "a.quob", catalog);
    const std::string out = Unpack();
    EXPECT_EQ(EntryNames(out),
              (std::set<std::string>{"a\x7F.txt", "b\xC2\x98.txt", "\xC2\x98\x7F"}));
    // Packs the extracted folder over the handwritten a.quob, which is possible only because
    // Unpack has already finished with it.
    EXPECT_EQ(Pack(out), catalog);
}

INSTANTIATE_TEST_SUITE_P(BothMethods, FormatTest, ::testing::Values(kMethodStored, kMethodRle),
                         [](const ::testing::TestParamInfo<std::uint8_t>& method) {
                             // Puts a word at the end of each test's name where the default would
                             // be an index.
                             return method.param == kMethodStored ? "Stored" : "Rle";
                         });

// The last three fields are read only for valid cases, so rejected texts leave them at their
// defaults.
struct EntryCase {
    const char* text;
    bool valid;
    const char* name = "";
    std::int32_t start = 0;
    std::int32_t end = 0;
};

TEST(EntryText, ReadsTheFirstThreeFieldsAsNameStartAndEnd) {
    // Fields after the third are ignored, but the two numbers must fill theirs completely: an
    // empty field, a letter or a space on either side is refused. They must also fit 32 signed
    // bits: 2147483647 passes, while 2147483648 and -2147483649 are one step too far.
    const EntryCase cases[] = {
        {"a.txt?1?4", true, "a.txt", 1, 4},
        {"a?1?4?junk?more", true, "a", 1, 4},
        {"a?5?2", true, "a", 5, 2},  // end below start: an empty member
        {"a?-3?2147483647", true, "a", -3, 2147483647},
        {"a?1", false},
        {"a", false},
        {"", false},
        {"a??4", false},
        {"a?1?x", false},
        {"a?1?4 ", false},
        {"a? 1?4", false},
        {"a?1?2147483648", false},
        {"a?-2147483649?1", false},
    };
    for (const EntryCase& entryCase : cases) {
        SCOPED_TRACE(entryCase.text);
        if (!entryCase.valid) {
            try {
                // The call must throw: returning normally reaches ADD_FAILURE. The message must
                // also name the archive passed in, so that a user can tell which file is damaged.
                ParseEntryText(entryCase.text, "x.quob");
                ADD_FAILURE() << "accepted";
            } catch (const Error& failure) {
                EXPECT_EQ(failure.number(), kErrorBadEntry);
                EXPECT_NE(DescribeError(failure).find("x.quob"), std::string::npos);
            }
            continue;
        }
        const CatalogEntry entry = ParseEntryText(entryCase.text, "x.quob");
        EXPECT_EQ(entry.name1251, entryCase.name);
        EXPECT_EQ(entry.start, entryCase.start);
        EXPECT_EQ(entry.end, entryCase.end);
    }
}

}  // namespace
}  // namespace quob::test
