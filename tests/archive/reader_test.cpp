// The reader: round trips, archives built by hand, and damaged archives that must create nothing.

#include <gtest/gtest.h>
#include <stdlib.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <map>
#include <random>
#include <string>
#include <utility>

#include "archive/archive.h"
#include "archive/format.h"
#include "base/error.h"
#include "tests/support/archive_bytes.h"
#include "tests/support/byte_builders.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_observer.h"
#include "tests/support/temp_folder.h"

namespace quob::test {
namespace {

// Writes archives either by packing a source folder with CreateArchive or byte by byte with
// MakeArchive, reads them back through ExtractArchive, TestArchive and ReadArchiveCatalog, and
// compares files, messages and events with what is expected. The tests share one fixture whose
// paths for the archive and the output folder lie in the same temporary folder, so a file written
// outside the output folder shows up beside it. Extraction reports failure by returning false and
// giving the observer a message, while TestArchive throws. Loops that reuse the output folder
// remove it between rounds, since a leftover file could hide a missing one.
Bytes Sample(std::size_t size, unsigned seed) {
    // The raw output of mt19937 is fixed by the C++ standard, so a size and seed give the same
    // bytes on every platform and a failure can be repeated.
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < size) {
        const auto value = static_cast<std::uint8_t>(random());
        // About one value in four becomes a run of 0 to 699 bytes and the others stand alone, so
        // the sample mixes data that RLE can shorten with data that it cannot. A run of 0 adds
        // nothing and the loop simply draws again.
        const std::size_t run = random() % 4 == 0 ? random() % 700 : 1;
        // The last run is cut to the room left, so the result has exactly the size asked for.
        bytes.insert(bytes.end(), std::min(run, size - bytes.size()), value);
    }
    return bytes;
}

class ReaderTest : public ::testing::Test {
  protected:
    // The folder is made before TMP points to it. Tests that list the whole temporary folder must
    // therefore expect the entry "tmp" as well.
    void SetUp() override {
        tmp = dir.Make("tmp");
        SetTmp(tmp);
    }
    // The environment belongs to the whole process, so the variable is removed lest a later test
    // inherit this test's path.
    void TearDown() override { SetTmp(""); }

    // An empty value takes the variable away.
    static void SetTmp(const std::string& value) {
#ifdef _WIN32
        ::_putenv_s("TMP", value.c_str());
#else
        // On Windows _putenv_s removes a variable given an empty value, but setenv would keep it
        // as an empty string, hence the separate unsetenv.
        if (value.empty()) {
            ::unsetenv("TMP");
        } else {
            ::setenv("TMP", value.c_str(), 1);
        }
#endif
    }

    // Must stay declared before archive and out: members are initialised in order of declaration,
    // and both paths are built from it.
    TempFolder dir;
    std::string archive = dir / "a.quob";
    // Only a path: the fixture does not create the folder, so tests can check that a failed
    // extraction did not create it either.
    std::string out = dir / "out";
    std::string tmp;
};

TEST_F(ReaderTest, RoundTripsUnderBothMethods) {
    const std::string source = dir.Make("src");
    std::vector<std::pair<std::string, Bytes>> members = {
        {"empty", {}},
        {"one", {0x58}},
        {"pair", {0x00, 0x00}},
        {"Ёжик в тумане.txt", BytesOf("ёлки")},
        {"mixed.bin", Sample(3 << 20, 7)},
        {"zeros", Bytes(5 << 20, 0x00)},
    };
    // Small members are read in shared blocks: sizes on both sides of the small-member limit,
    // empty members inside a chain, and chains longer than one block.
    const std::size_t sizes[] = {65535, 65536, 65537, 0, 1, 40000, 70000, 3};
    // Six rounds through the eight sizes. The seed is the index, so members of equal size differ
    // in content and bytes taken from the wrong member are noticed. Counting from 100 keeps the
    // names equally long, m100 to m147.
    for (unsigned i = 0; i < 48; ++i) {
        std::string name = "m";
        name += std::to_string(100 + i);
        members.emplace_back(std::move(name), Sample(sizes[i % 8], i));
    }
    for (const auto& [name, bytes] : members) {
        WriteBytes(source + "/" + name, bytes);
    }
    // The second method writes over the first one's archive at the same path, so both are tested
    // on identical members.
    for (const std::uint8_t method : {kMethodStored, kMethodRle}) {
        SCOPED_TRACE(int(method));
        RecordingObserver writer;
        ASSERT_TRUE(CreateArchive(source, archive, method, writer));
        RecordingObserver reader;
        ASSERT_TRUE(ExtractArchive(archive, out, reader))
            << (reader.errors.empty() ? "" : reader.errors[0]);
        // The count rules out extra files, and the loop below rules out missing or altered ones.
        EXPECT_EQ(EntryNames(out).size(), members.size());
        for (const auto& [name, bytes] : members) {
            EXPECT_EQ(ReadBytes(out + "/" + name), bytes) << name;
        }
        // The first three events have fixed places: begin, the extraction phase, then the method
        // code. Later ones are only searched for, except that "end" must close the list.
        EXPECT_EQ(reader.events[0], "begin");
        EXPECT_EQ(reader.events[1], std::string("phase Распаковка файлов..."));
        EXPECT_EQ(reader.events[2], "method " + std::to_string(method));
        EXPECT_EQ(reader.events.back(), "end");
        const bool decompressed =
            std::find(reader.events.begin(), reader.events.end(),
                      std::string("phase Декомпрессия...")) != reader.events.end();
        EXPECT_TRUE(decompressed);  // the members' writing, under either method
        EXPECT_EQ(ReadArchiveCatalog(archive).methodCode, method);
        // An empty list means that no member had to be kept as stored. Under RLE this covers
        // "pair" too, whose two zero bytes would not be a consistent stream if they were stored
        // raw.
        EXPECT_EQ(TestArchive(archive), std::vector<std::string>{});
        std::filesystem::remove_all(out);
    }
}

// Ranges count from 1 and leave out their end, and they may come in any order, overlap, or leave
// data unused.
TEST_F(ReaderTest, TakesEachMemberFromTheRangeItsEntryNames) {
    // In "xyz", 3 to 4 is "z", 1 to 3 is "xy" and 2 to 3 is "y". The range 7 to 2 ends before it
    // starts and gives an empty file, not an error, although 7 to 2 looks reversed. The fourth
    // field of "f" is ignored.
    WriteBytes(archive, MakeArchive(kMethodStored, {"b?3?4", "a?1?3", "e?7?2", "f?2?3?extra"},
                                    BytesOf("xyz never read"), "dropped"));
    RecordingObserver observer;
    ASSERT_TRUE(ExtractArchive(archive, out, observer));
    EXPECT_EQ(EntryNames(out), (std::set<std::string>{"a", "b", "e", "f"}));
    EXPECT_EQ(ReadBytes(out + "/a"), BytesOf("xy"));
    EXPECT_EQ(ReadBytes(out + "/b"), BytesOf("z"));
    EXPECT_TRUE(ReadBytes(out + "/e").empty());
    EXPECT_EQ(ReadBytes(out + "/f"), BytesOf("y"));
    const ArchiveListing listing = ReadArchiveCatalog(archive);
    // The listing keeps the order of the catalog, not of the names: index 0 is "b" with 4 - 3 = 1
    // byte, and index 2 is "e", whose reversed range counts as 0 rather than a negative size.
    ASSERT_EQ(listing.members.size(), 4u);
    EXPECT_EQ(listing.members[0].storedSize, 1u);
    EXPECT_EQ(listing.members[2].storedSize, 0u);
}

// One broken archive and the refusal it must cause. Without a description only the error number is
// compared.
struct DamagedCase {
    const char* fault;
    Bytes bytes;
    int errorNumber;
    const char* description = nullptr;  // the exact text where the system fixes it
};

TEST_F(ReaderTest, RefusesDamagedArchivesAndCreatesNothing) {
    // Most entries are sound but for one fault, so the number points to a single check. The end
    // 4294967298 is 2^32 + 2: cut to 32 bits it would become 2, a valid end for one byte of data.
    // With two bytes of data the largest valid end is 3, so 4 is refused.
    const DamagedCase cases[] = {
        {"shorter than the signature", BytesOf("QUO"), kErrorNotAnArchive, kTextNotAnArchive},
        {"lower-case signature", BytesOf("quob1\x00\x01\x01"), kErrorNotAnArchive},
        {"signature only", BytesOf("QUOB1"), kErrorNoCatalog, kTextNoCatalog},
        {"no catalog-start byte", {'Q', 'U', 'O', 'B', '1', 0x01, 0x05, 0x01}, kErrorNoCatalog},
        {"unknown method", MakeArchive(2, {}, {}), kErrorUnknownMethod},
        {"file ends in the catalog",
         {'Q', 'U', 'O', 'B', '1', 0x00, 0x01, 'a', '?', '1', '?', '1', 0x02},
         kErrorCatalogUnfinished},
        {"two fields", MakeArchive(0, {"a?1"}, BytesOf("x")), kErrorBadEntry},
        {"entry longer than any name",
         MakeArchive(0, {std::string(70000, 'a') + "?1?2"}, BytesOf("x")), kErrorBadEntry},
        {"start not a number", MakeArchive(0, {"a?one?2"}, BytesOf("x")), kErrorBadEntry},
        {"end beyond int32", MakeArchive(0, {"a?1?4294967298"}, BytesOf("x")), kErrorBadEntry},
        {"range past the end", MakeArchive(0, {"a?1?4"}, BytesOf("xy")), kErrorMemberOutsideData},
        {"start below 1", MakeArchive(0, {"a?0?2"}, BytesOf("xy")), kErrorMemberOutsideData},
        {"same name twice", MakeArchive(0, {"a?1?2", "a?2?3"}, BytesOf("xy")), kErrorDuplicateName},
        {"parent folder", MakeArchive(0, {"..\\evil?1?2"}, BytesOf("x")), kErrorBadName},
        {"drive letter", MakeArchive(0, {"C:evil?1?2"}, BytesOf("x")), kErrorBadName},
        {"slash", MakeArchive(0, {"../evil?1?2"}, BytesOf("x")), kErrorBadName},
        {"dot dot", MakeArchive(0, {"..?1?2"}, BytesOf("x")), kErrorBadName},
        {"empty name", MakeArchive(0, {"?1?2"}, BytesOf("x")), kErrorBadName},
        {"control character", MakeArchive(0, {"a\x03z?1?2"}, BytesOf("x")), kErrorBadName},
        {"unit separator", MakeArchive(0, {"a\x1Fz?1?2"}, BytesOf("x")), kErrorBadName},
    };
    for (const DamagedCase& damaged : cases) {
        SCOPED_TRACE(damaged.fault);
        WriteBytes(archive, damaged.bytes);
        // TestArchive must throw; reaching the next statement means the damage went unnoticed.
        try {
            TestArchive(archive);
            ADD_FAILURE() << "accepted";
        } catch (const Error& failure) {
            EXPECT_EQ(failure.number(), damaged.errorNumber) << DescribeError(failure);
            if (damaged.description != nullptr) {
                EXPECT_EQ(DescribeError(failure), damaged.description);
            }
        }
        RecordingObserver observer;
        EXPECT_FALSE(ExtractArchive(archive, out, observer));
        // The output folder itself must be missing, so the archive has to be checked before any
        // folder is made.
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_EQ(observer.errors.size(), 1u);
        EXPECT_EQ(observer.events.back(), "end");
        // A name such as "../evil" that was followed would land here, next to the output folder.
        EXPECT_EQ(EntryNames(dir.Path()), (std::set<std::string>{"a.quob", "tmp"}));
    }
}

// A method-1 member that is not a consistent stream was a file that could not be compressed when
// the archive was written: it is extracted as stored and reported, and the rest decode as usual.
TEST_F(ReaderTest, KeepsMembersThatAreNotConsistentStreamsAsStored) {
    // The expected files are given in full, while keptAsStored names only the members that did not
    // decode, in catalog order.
    struct Case {
        const char* fault;
        Bytes bytes;
        std::map<std::string, Bytes> extracted;
        std::vector<std::string> keptAsStored;
    };
    // In the second case bytes 1 to 3 (00 00 78) decode to "x", while bytes 4 to 7 are no
    // consistent stream and come out unchanged. In the third, "e" has the empty range 1 to 1: it
    // gives an empty file and is not reported, although it holds no terminator.
    const Case cases[] = {
        {"no terminator",
         MakeArchive(1, {"a?1?4"}, {0x41, 0x42, 0x43}),
         {{"a", {0x41, 0x42, 0x43}}},
         {"a"}},
        {"literals past the end after a good member",
         MakeArchive(1, {"good?1?4", "bad?4?8"}, {0x00, 0x00, 'x', 0x00, 0x05, 0x00, 0x41}),
         {{"good", BytesOf("x")}, {"bad", {0x00, 0x05, 0x00, 0x41}}},
         {"bad"}},
        {"terminator without a data byte",
         MakeArchive(1, {"e?1?1", "z?1?3"}, {0x00, 0x00}),
         {{"e", {}}, {"z", {0x00, 0x00}}},
         {"z"}},
        {"two of them",
         MakeArchive(1, {"p?1?3", "q?3?5"}, {0x41, 0x42, 0x00, 0x00}),
         {{"p", {0x41, 0x42}}, {"q", {0x00, 0x00}}},
         {"p", "q"}},
    };
    for (const Case& kept : cases) {
        SCOPED_TRACE(kept.fault);
        WriteBytes(archive, kept.bytes);
        // Such members are returned by name rather than thrown as an error, so the archive still
        // counts as readable.
        EXPECT_EQ(TestArchive(archive), kept.keptAsStored);

        RecordingObserver observer;
        ASSERT_TRUE(ExtractArchive(archive, out, observer));
        EXPECT_TRUE(observer.errors.empty());
        EXPECT_EQ(observer.keptAsStored, kept.keptAsStored);
        EXPECT_EQ(EntryNames(out).size(), kept.extracted.size());
        for (const auto& [name, bytes] : kept.extracted) {
            EXPECT_EQ(ReadBytes(out + "/" + name), bytes) << name;
        }
        // The cases use different member names, so files left from one would spoil the count in
        // the next.
        std::filesystem::remove_all(out);
    }
}

TEST_F(ReaderTest, ReportsTheMethodBeforeRefusingIt) {
    // The file ends right after the signature, with no method byte, and the method is then
    // reported as 0 before the missing catalog is.
    WriteBytes(archive, BytesOf("QUOB1"));
    RecordingObserver observer;
    EXPECT_FALSE(ExtractArchive(archive, out, observer));
    EXPECT_EQ(observer.events[2], "method 0");
    EXPECT_EQ(observer.errors, std::vector<std::string>{kTextNoCatalog});

    WriteBytes(archive, MakeArchive(7, {}, {}));
    RecordingObserver unknown;
    EXPECT_FALSE(ExtractArchive(archive, out, unknown));
    EXPECT_EQ(unknown.events[2], "method 7");
    ASSERT_EQ(unknown.errors.size(), 1u);
    // The message has to name the archive's path.
    EXPECT_NE(unknown.errors[0].find(archive), std::string::npos);
}

TEST_F(ReaderTest, ReplacesFilesAndLinksInTheDestinationWithoutFollowingLinks) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows, which has no umask";
#else
    // With this mask a new file asked for with mode 0666 gets 0640, the mode expected below. The
    // mask applies to the whole process, so the old one is put back after the extraction.
    const mode_t oldMask = ::umask(027);
    std::filesystem::create_directories(out);
    const std::string victim = dir / "victim";
    WriteBytes(victim, BytesOf("outside"));
    // The member "a" meets a link that leads out of the folder. The link has to be replaced by a
    // regular file, and its target must keep its text.
    ASSERT_EQ(::symlink(victim.c_str(), (out + "/a").c_str()), 0);
    // Longer than the new content, so writing over it without truncation would leave a visible
    // tail.
    WriteBytes(out + "/b", BytesOf("old b, much longer than the new one"));
    WriteBytes(out + "/keep", BytesOf("not in the archive"));
    WriteBytes(archive, MakeArchive(kMethodStored, {"a?1?2", "b?2?3"}, BytesOf("AB")));

    RecordingObserver observer;
    ASSERT_TRUE(ExtractArchive(archive, out, observer));
    ::umask(oldMask);
    EXPECT_EQ(ReadBytes(victim), BytesOf("outside"));
    EXPECT_FALSE(std::filesystem::is_symlink(out + "/a"));
    EXPECT_EQ(ReadBytes(out + "/a"), BytesOf("A"));
    EXPECT_EQ(ReadBytes(out + "/b"), BytesOf("B"));
    EXPECT_EQ(ModeOf(out + "/a"), 0640u);
    EXPECT_EQ(EntryNames(out), (std::set<std::string>{"a", "b", "keep"}));
#endif
}

// Names that Windows would open as a device, shorten, or take for another member's are refused
// there before anything is written; elsewhere they are names like any other.
TEST_F(ReaderTest, NamesTheFileSystemWouldChangeStopTheExtractionBeforeAnythingIsWritten) {
    for (const char* name : {"CON", "nul.txt", "com1", "trailing.", "trailing ", "A"}) {
        SCOPED_TRACE(name);
        // The harmless "a" comes first in the catalog: if names were checked one at a time while
        // writing, it would already be on disk when the second was refused.
        WriteBytes(archive, MakeArchive(kMethodStored, {"a?1?2", std::string(name) + "?2?3"},
                                        BytesOf("AB")));
        RecordingObserver observer;
#ifdef _WIN32
        EXPECT_FALSE(ExtractArchive(archive, out, observer));
        ASSERT_EQ(observer.errors.size(), 1u);
        EXPECT_NE(observer.errors[0].find("Ничего не распаковано"), std::string::npos)
            << observer.errors[0];
        EXPECT_FALSE(std::filesystem::exists(out)) << "a folder made for the failed extraction";
#else
        EXPECT_TRUE(ExtractArchive(archive, out, observer));
        EXPECT_EQ(EntryNames(out), (std::set<std::string>{"a", name}));
        std::filesystem::remove_all(out);
#endif
    }
}

// A folder cannot be replaced by a file, so the clash at "b" has to be found before "a", which
// precedes it, is written. The folder stays and nothing joins it.
TEST_F(ReaderTest, AFolderOfAMembersNameStopsTheExtractionBeforeAnyFileIsWritten) {
    std::filesystem::create_directories(out + "/b");
    WriteBytes(archive, MakeArchive(kMethodStored, {"a?1?2", "b?2?3"}, BytesOf("AB")));
    RecordingObserver observer;
    EXPECT_FALSE(ExtractArchive(archive, out, observer));
    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_NE(observer.errors[0].find("«b»"), std::string::npos) << observer.errors[0];
    EXPECT_EQ(EntryNames(out), std::set<std::string>{"b"});
}

TEST_F(ReaderTest, ANameTooLongForTheFileSystemStopsTheExtractionBeforeAnyFileIsWritten) {
#ifdef _WIN32
    GTEST_SKIP()
        << "the 200-letter name fits the 255 UTF-16 units of a Windows name; under wine the "
           "host's 255-byte limit applies, which wine reports as a missing file";
#else
    std::string longName;
    for (int i = 0; i < 200; ++i) {
        longName += '\xE6';  // Cyrillic "ж": two bytes in UTF-8, 400 in all
    }
    WriteBytes(archive, MakeArchive(kMethodStored, {"a?1?2", longName + "?2?3"}, BytesOf("AB")));
    // An output folder that was there before must survive empty, and one that was not must not be
    // left behind.
    for (const bool outExists : {true, false}) {
        SCOPED_TRACE(outExists);
        if (outExists) {
            std::filesystem::create_directories(out);
        }
        RecordingObserver observer;
        EXPECT_FALSE(ExtractArchive(archive, out, observer));
        EXPECT_EQ(observer.errors.size(), 1u);
        if (outExists) {
            EXPECT_TRUE(EntryNames(out).empty());
            // Unlike remove_all, this deletes a folder only when it is empty.
            std::filesystem::remove(out);
        } else {
            EXPECT_FALSE(std::filesystem::exists(out)) << "a folder made for the failed extraction";
        }
    }
#endif
}

// Random damage to good archives: each read either succeeds or fails with one message, and never
// writes outside its folder (run under the sanitizers, this also catches reads out of bounds).
TEST_F(ReaderTest, SurvivesRandomDamageWithinItsFolder) {
    const std::string source = dir.Make("src");
    WriteBytes(source + "/runs", BytesOf("aaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbcdeeee"));
    WriteBytes(source + "/plain", BytesOf("just text"));
    WriteBytes(source + "/empty", {});
    // The fixed seed makes each run try the same damage in the same order.
    std::mt19937 random(12345);
    for (const std::uint8_t method : {kMethodStored, kMethodRle}) {
        RecordingObserver writer;
        ASSERT_TRUE(CreateArchive(source, archive, method, writer));
        const Bytes good = ReadBytes(archive);
        for (int round = 0; round < 300; ++round) {
            // Each round starts from the good archive, so damage does not pile up beyond the one
            // to three changes made here.
            Bytes damaged = good;
            const int changes = 1 + static_cast<int>(random() % 3);
            for (int change = 0; change < changes; ++change) {
                // Drawn anew for each change because the size may have shifted by one. It cannot
                // be zero: at most three bytes go, and the signature alone has five.
                const std::size_t at = random() % damaged.size();
                switch (random() % 3) {
                    case 0:
                        damaged[at] = static_cast<std::uint8_t>(random());
                        break;
                    case 1:
                        damaged.erase(damaged.begin() + static_cast<std::ptrdiff_t>(at));
                        break;
                    default:
                        // Inserted values stay between 0 and 3, which covers the method codes 0
                        // and 1 and the marks 0x01 and 0x02 of the catalog, so they disturb the
                        // structure more often than arbitrary bytes would.
                        damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(at),
                                       static_cast<std::uint8_t>(random() % 4));
                }
            }
            WriteBytes(archive, damaged);
            RecordingObserver observer;
            const bool extracted = ExtractArchive(archive, out, observer);
            // Either result is accepted, since some damage leaves a readable archive. What must
            // hold is that success brings no message and failure exactly one.
            EXPECT_EQ(observer.errors.size(), extracted ? 0u : 1u);
            // Harmless after a failed round as well: remove_all does not treat a missing path as
            // an error.
            std::filesystem::remove_all(out);
            EXPECT_EQ(EntryNames(dir.Path()), (std::set<std::string>{"a.quob", "src", "tmp"}));
        }
    }
}

}  // namespace
}  // namespace quob::test
