// The writer: what it stores, in which order, and that a failed save changes nothing.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "archive/archive.h"
#include "archive/format.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "codec/rle.h"
#include "tests/support/byte_builders.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/recording_observer.h"
#include "tests/support/temp_folder.h"

namespace quob::test {
namespace {

// Not a valid archive, so a save that replaces it cannot depend on parsing the old content, and
// any byte changed by a failed save shows up in a plain comparison.
const Bytes kPrevious = BytesOf("previous archive, must survive");

// Each test gets its own folder with the members in src and the archive beside it, not inside, so
// whatever a save leaves behind shows up in the listing of dir.
class WriterTest : public ::testing::Test {
  protected:
    void SetUp() override { source = dir.Make("src"); }

    // Reads the archive field at call time, so a test may point it elsewhere first. A failed save
    // is expected to return false and report through the observer; even an Error thrown from a
    // callback must not escape.
    bool Save(std::uint8_t method, RecordingObserver& observer) {
        return CreateArchive(source, archive, method, observer);
    }

    // The save failed and left exactly what was there before: no temporary file beside it.
    void ExpectNothingChanged(const RecordingObserver& observer, bool hadPrevious) {
        // One failure gives one message, and begin and end are still paired around it, so an
        // observer that opens something in OnBegin can rely on OnEnd to close it.
        EXPECT_EQ(observer.errors.size(), 1u);
        EXPECT_EQ(observer.events.front(), "begin");
        EXPECT_EQ(observer.events.back(), "end");
        std::set<std::string> expected = {"src"};
        if (hadPrevious) {
            expected.insert("a.quob");
            EXPECT_EQ(ReadBytes(archive), kPrevious);
        }
        // The whole set is compared, so a leftover temporary file fails here, and so does an
        // a.quob that appeared when there was none before.
        EXPECT_EQ(EntryNames(dir.Path()), expected);
    }

    // Must stay declared before archive, whose initializer uses it: members are initialized in
    // declaration order.
    TempFolder dir;
    std::string source;
    std::string archive = dir / "a.quob";
};

TEST_F(WriterTest, StoresOrdinaryFilesSortedByNameAndLeavesTheFolderAlone) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows and FIFOs do not exist there; "
                    "FilesOnWindows.HiddenAndSystemFilesAreNotOrdinary lists by attributes";
#else
    // b is created before a, so the order expected below has to come from sorting and not from
    // creation.
    WriteBytes(source + "/b", BytesOf("bee"));
    WriteBytes(source + "/a", BytesOf("AAAAA"));
    WriteBytes(source + "/.hidden", BytesOf("h"));
    dir.Make("src/sub");
    WriteBytes(source + "/sub/inner", BytesOf("i"));
    // The link points at an ordinary file that is itself a member, so it is left out for being a
    // link, not for what it leads to.
    ASSERT_EQ(::symlink("a", (source + "/link").c_str()), 0);
    // Opening a FIFO for reading blocks until a writer comes, so a save that tried to read it
    // would hang rather than fail.
    ASSERT_EQ(::mkfifo((source + "/fifo").c_str(), 0600), 0);
    const std::set<std::string> before = EntryNames(source);

    RecordingObserver observer;
    ASSERT_TRUE(Save(kMethodStored, observer));
    // Every member is reported twice, once in each of the two passes, and the first phase is
    // announced even when the method stores bytes unchanged.
    const std::vector<std::string> expectedEvents = {"begin",
                                                     std::string("phase Сжатие файлов..."),
                                                     "item a",
                                                     "item b",
                                                     std::string("phase Запаковка файлов..."),
                                                     "item a",
                                                     "item b",
                                                     "end"};
    EXPECT_EQ(observer.events, expectedEvents);

    const ArchiveListing listing = ReadArchiveCatalog(archive);
    ASSERT_EQ(listing.members.size(), 2u);
    EXPECT_EQ(listing.members[0].name, "a");
    EXPECT_EQ(listing.members[1].name, "b");
    EXPECT_EQ(EntryNames(source), before);
    EXPECT_EQ(ReadBytes(source + "/a"), BytesOf("AAAAA"));
#endif
}

// Checks the archive byte for byte, so a change to the catalog layout or to the encoder's choices
// fails here even if the reader would still accept the result.
TEST_F(WriterTest, RleMembersAreStoredEncodedBackToBack) {
    const Bytes first = BytesOf("AAAAABCD");
    Bytes second(300, 'A');
    second.push_back('B');
    WriteBytes(source + "/x", first);
    WriteBytes(source + "/y", second);
    WriteBytes(source + "/z", {});

    RecordingObserver observer;
    ASSERT_TRUE(Save(kMethodRle, observer));

    const Bytes firstStream = {0x00, 0x01, 0x00, 0x04, 'A', 'B', 'C', 'D'};
    // 0xFF and 0x2C add up to 255 + 44 = 299, one less than the run of 300, just as 0x04 above is
    // one less than the run of five.
    const Bytes secondStream = {0x00, 0x01, 0x00, 0xFF, 0x2C, 'A', 'B'};
    Bytes expected = BytesOf("QUOB1");
    expected.insert(expected.end(), {0x01, 0x01});
    // An entry is name?begin?end, counted from 1 in the data after the catalog, with end
    // exclusive. x takes 8 bytes, 1 to 9; y takes 7, 9 to 16; the empty z has equal bounds and
    // adds no stream at all.
    for (const char* entry : {"x?1?9", "y?9?16", "z?16?16"}) {
        const Bytes text = BytesOf(entry);
        expected.insert(expected.end(), text.begin(), text.end());
        expected.push_back(0x02);
    }
    // Each entry closes with 0x02, while this single 0x01 closes the whole catalog; the first data
    // byte follows at once.
    expected.push_back(0x01);
    expected.insert(expected.end(), firstStream.begin(), firstStream.end());
    expected.insert(expected.end(), secondStream.begin(), secondStream.end());
    EXPECT_EQ(ReadBytes(archive), expected);
    EXPECT_EQ(ReadBytes(source + "/x"), first);  // the source is never compressed in place
}

TEST_F(WriterTest, ManySmallMembersAndALargeOneAreStoredAsTheirEncodings) {
    // More small members than are kept between the passes (so some are read again), and one
    // large enough to be read as a stream.
    Bytes tail;
    // The zero-padded names m000 to m149 sort in the order they are made, and z comes after them,
    // so tail grows in the same order as the archive's data.
    for (int k = 0; k < 150; ++k) {
        Bytes content(250000 + static_cast<std::size_t>(k));
        for (std::size_t i = 0; i < content.size(); ++i) {
            // In each seven bytes, three equal k and four vary, which mixes short runs with
            // literals. Sizes and contents differ by k, so swapped or misplaced members cannot
            // compare equal.
            content[i] = static_cast<std::uint8_t>(i % 7 < 3 ? k : i * 31 + k);
        }
        char name[16];
        std::snprintf(name, sizeof name, "m%03d", k);
        WriteBytes(source + "/" + name, content);
        bool hasRuns = false;
        // The encoder works in place: after the call content holds the encoding, and that is what
        // joins tail. The flag is not needed here.
        RleEncode(content, hasRuns);
        tail.insert(tail.end(), content.begin(), content.end());
    }
    Bytes large(std::size_t{3} << 20, 0x41);
    // Breaks the 3 MiB of equal bytes into a run of 12345, one odd byte and a run of 3133382, so
    // the large member is more than a single run.
    large[12345] = 0x42;
    WriteBytes(source + "/z", large);
    bool hasRuns = false;
    RleEncode(large, hasRuns);
    tail.insert(tail.end(), large.begin(), large.end());

    RecordingObserver observer;
    ASSERT_TRUE(Save(kMethodRle, observer));
    const Bytes stored = ReadBytes(archive);
    ASSERT_GT(stored.size(), tail.size());
    // The data is the last part of the file, so comparing from the end checks every encoding
    // without building the catalog.
    EXPECT_TRUE(
        std::equal(tail.begin(), tail.end(), stored.end() - static_cast<long>(tail.size())));
    EXPECT_EQ(ReadArchiveCatalog(archive).members.size(), 151u);
}

TEST_F(WriterTest, RefusesTheWholeSaveForANameItCannotStore) {
#ifdef _WIN32
    // The file system itself refuses "?", ":", "\\" and control characters in names.
    const char* badNames[] = {"日本.txt", "\xC2\x97"};
#else
    // The question mark separates the fields of a catalog entry, so a name holding one could not
    // be told from its offsets. The last name is the UTF-8 form of the control character U+0097.
    const char* badNames[] = {"a?b",      "a:b",      "a\\b",    "tab\tname",
                              "bell\x07", "日本.txt", "\xC2\x97"};
#endif
    for (const char* badName : badNames) {
        SCOPED_TRACE(badName);
        WriteBytes(archive, kPrevious);
        // A member that could be stored stands beside the bad one; it must not be saved alone,
        // since a partial archive would look complete.
        WriteBytes(source + "/good", BytesOf("fine"));
        WriteBytes(source + "/" + badName, BytesOf("x"));
        RecordingObserver observer;
        EXPECT_FALSE(Save(kMethodStored, observer));
        ExpectNothingChanged(observer, true);
        ASSERT_FALSE(observer.errors.empty());
        EXPECT_NE(observer.errors[0].find(badName), std::string::npos) << observer.errors[0];
        // Leaves one bad name for each round, so the message checked next time can only be about
        // that round's name.
        std::filesystem::remove(PathArg(source + "/" + badName).Get());
    }
}

TEST_F(WriterTest, ReplacesAnArchiveKeepingItsModeAndGivesANewOneTheDefaultMode) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no umask and no permission bits beyond read-only";
#else
    // With this mask a new file asked for with 0666 gets 0666 & ~027 = 0640. An archive left with
    // the private 0600 usual for temporary files would fail the check.
    const mode_t oldMask = ::umask(027);
    WriteBytes(source + "/m", BytesOf("member"));
    RecordingObserver observer;
    ASSERT_TRUE(Save(kMethodStored, observer));
    EXPECT_EQ(ModeOf(archive), 0640u);

    // 0604 is not what the mask would give, so finding it again after the second save proves it
    // was carried over from the replaced file.
    ASSERT_EQ(::chmod(archive.c_str(), 0604), 0);
    WriteBytes(source + "/n", BytesOf("another"));
    ASSERT_TRUE(Save(kMethodRle, observer));
    EXPECT_EQ(ModeOf(archive), 0604u);
    EXPECT_EQ(ReadArchiveCatalog(archive).members.size(), 2u);
    EXPECT_EQ(EntryNames(dir.Path()), (std::set<std::string>{"a.quob", "src"}));
    ::umask(oldMask);
#endif
}

TEST_F(WriterTest, SavingThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#else
    const std::string real = dir.Make("real") + "/target.quob";
    WriteBytes(real, kPrevious);
    ASSERT_EQ(::symlink(real.c_str(), archive.c_str()), 0);
    WriteBytes(source + "/m", BytesOf("member"));
    RecordingObserver observer;
    ASSERT_TRUE(Save(kMethodStored, observer));

    struct stat info {};
    // lstat looks at the link itself; stat would follow it and report a regular file even when the
    // link is intact.
    ASSERT_EQ(::lstat(archive.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadArchiveCatalog(real).members.size(), 1u);
    // A rename over the link's own path would destroy the link, so the target is what gets
    // replaced, and its folder must be left without a temporary file too.
    EXPECT_EQ(EntryNames(dir / "real"), (std::set<std::string>{"target.quob"}));
#endif
}

TEST_F(WriterTest, AFailedWriteLeavesThePreviousArchiveAndNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no limit on the size of a process's files to make a write fail "
                    "part-way";
#else
    WriteBytes(archive, kPrevious);
    WriteBytes(source + "/big", Bytes(256 * 1024, 0x5A));
    RecordingObserver observer;
    bool saved_ok = false;
    {
        // The 256 KiB member is written before the limit exists, because the limit binds the whole
        // process. With 64 KiB allowed, the save gets started and then fails; the inner scope
        // lifts the limit before the checks run.
        const FileSizeLimit limit(64 * 1024);
        saved_ok = Save(kMethodStored, observer);
    }

    EXPECT_FALSE(saved_ok);
    ExpectNothingChanged(observer, true);
#endif
}

// Stopped once everything is written and flushed, just before the archive takes its name.
class StoppingWhenWritten : public RecordingObserver {
  public:
    void OnWritten() override {
        // Set before the throw, so the test can tell a stop at this point from an earlier failure
        // that would leave the same files behind.
        written = true;
        throw Error(kErrorStopped);
    }
    bool written = false;
};

TEST_F(WriterTest, AStopAtTheLastMomentLeavesThePreviousArchive) {
    for (const std::uint8_t method : {kMethodStored, kMethodRle}) {
        SCOPED_TRACE(int(method));
        WriteBytes(archive, kPrevious);
        WriteBytes(source + "/m", Bytes(100000, 0x41));
        StoppingWhenWritten observer;
        EXPECT_FALSE(Save(method, observer));
        ExpectNothingChanged(observer, true);
        EXPECT_TRUE(observer.written);
    }
}

TEST_F(WriterTest, RefusesAnArchiveOf2GiBBeforeWritingAnything) {
    WriteBytes(archive, kPrevious);
    // Header 7, entry "f?1?2147483626" and its terminator 15, catalog end 1: exactly 2^31 in all.
    WriteBytes(source + "/f", {});
    // The size is 2^31 - 23, where 23 is the 7 + 15 + 1 bytes around the data. The end offset in
    // the entry is one more than the size because offsets start at 1.
    std::filesystem::resize_file(PathArg(source + "/f").Get(), 2147483625);

    RecordingObserver observer;
    EXPECT_FALSE(Save(kMethodStored, observer));
    ExpectNothingChanged(observer, true);
    const auto packed = std::find(observer.events.begin(), observer.events.end(),
                                  std::string("phase Запаковка файлов..."));
    EXPECT_EQ(packed, observer.events.end()) << "the limit must be checked before writing";
}

// Grows one member when the writing pass starts, after it was measured.
class GrowingObserver : public RecordingObserver {
  public:
    explicit GrowingObserver(std::string path) : path_(std::move(path)) {}
    void OnPhase(ArchivePhase phase) override {
        RecordingObserver::OnPhase(phase);
        // By now the sizes are measured, and the catalog that precedes the data depends on them.
        // The member goes from 5 bytes to 35, which no longer fits its entry.
        if (phase == ArchivePhase::kPack) {
            WriteBytes(path_, BytesOf("grown well beyond its measured size"));
        }
    }

  private:
    std::string path_;
};

TEST_F(WriterTest, FailsWhenAMemberChangesSizeAfterMeasuring) {
    for (const std::uint8_t method : {kMethodStored, kMethodRle}) {
        SCOPED_TRACE(int(method));
        // Puts back the short content, since the previous round's observer left the member grown.
        WriteBytes(source + "/m", BytesOf("short"));
        GrowingObserver observer(source + "/m");
        EXPECT_FALSE(Save(method, observer));
        ExpectNothingChanged(observer, false);
    }
}

TEST_F(WriterTest, AnArchiveSavedIntoItsOwnFolderNeverHoldsItsPreviousVersion) {
    WriteBytes(source + "/m", BytesOf("member"));
    // The archive now lies among its own members. Were it not left out, the second save would
    // store the first archive inside the new one and the bytes would differ.
    archive = source + "/self.quob";
    RecordingObserver observer;
    ASSERT_TRUE(Save(kMethodStored, observer));
    const Bytes first = ReadBytes(archive);
    ASSERT_TRUE(Save(kMethodStored, observer));
    EXPECT_EQ(ReadBytes(archive), first);
    EXPECT_EQ(ReadArchiveCatalog(archive).members.size(), 1u);
}

TEST_F(WriterTest, RefusesAMethodCodeThatNoReaderAccepts) {
    WriteBytes(source + "/m", BytesOf("member"));
    RecordingObserver observer;
    // The code is neither of the two known methods. Begin and end are still expected, so the
    // refusal is reported like any other failed save.
    EXPECT_FALSE(Save(2, observer));
    ExpectNothingChanged(observer, false);
}

TEST_F(WriterTest, ReportsAMissingTargetFolderByName) {
    archive = dir / "missing/a.quob";
    RecordingObserver observer;
    EXPECT_FALSE(Save(kMethodStored, observer));
    ASSERT_EQ(observer.errors.size(), 1u);
    // The search is for the folder's path, so a message that gives the full archive path satisfies
    // it as well.
    EXPECT_NE(observer.errors[0].find(dir / "missing"), std::string::npos) << observer.errors[0];
}

TEST_F(WriterTest, LeavesAFifoAtTheArchivePathAlone) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs do not exist on Windows";
#else
    // As root a device such as /dev/null would be replaced just the same.
    WriteBytes(source + "/m", BytesOf("member"));
    archive = dir / "a.fifo";
    ASSERT_EQ(::mkfifo(archive.c_str(), 0600), 0);
    // The first round names the FIFO directly and the second goes through a relative link to it.
    // Both look at the FIFO itself afterwards, which a rename over either path's target would have
    // turned into a regular file.
    for (const std::string& path : {archive, (dir / "link").string()}) {
        SCOPED_TRACE(path);
        if (path != archive) {
            ASSERT_EQ(::symlink("a.fifo", path.c_str()), 0);
        }
        RecordingObserver observer;
        EXPECT_FALSE(CreateArchive(source, path, kMethodStored, observer));
        EXPECT_EQ(observer.errors.size(), 1u);
        struct stat info {};
        ASSERT_EQ(::lstat(archive.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    }
    EXPECT_EQ(EntryNames(dir.Path()), (std::set<std::string>{"a.fifo", "link", "src"}));
#endif
}

}  // namespace
}  // namespace quob::test
