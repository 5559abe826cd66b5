/*
 * Drives the quob command-line tool on scratch folders and judges it from outside, by exit code,
 * by the text on its two output streams and by the files it leaves. Most tests write a source
 * folder, pack it, then list, test or unpack the archive and compare with what was written; a few
 * write archive bytes by hand to reach streams that do not decode. Success is exit code 0 and the
 * failures here are 1, with the reason on standard error. Each test works in its own temporary
 * folder, so no files pass from one to another.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/cli_runner.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace quob::test {
namespace {

using namespace std::string_literals;

namespace fs = std::filesystem;

#ifndef _WIN32
// A socket bound at path, as a program that listens there leaves it.
bool MakeSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit together with its terminating zero, hence >= and not >. A long temporary
    // folder can exceed the field, and the caller then treats the socket as something that cannot
    // be made.
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind alone creates the entry in the file system; nothing has to listen. Closing the
    // descriptor afterwards does not remove that entry, which is what the caller needs.
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return bound;
}
#endif

const std::string kNotAnArchive = "Файл не является архивом Quorvane QUOB.";

// The seed is fixed, so every run packs the same bytes and a failure can be repeated.
std::string PseudoRandomBytes(std::size_t n) {
    std::string bytes(n, '\0');
    std::uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        // The state wraps modulo 2^32, and the low bits of such a generator repeat after short
        // periods, so the top byte is used. The first state is 87628868, which gives the byte 5.
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// name -> content of a folder with the kinds of member that behave differently under RLE.
std::map<std::string, std::string> MixedMembers() {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += "Строка " + std::to_string(i) + ": the quick brown fox\n";
    }
    // Covers text with hardly any runs, two long runs with a short stretch between them, bytes
    // that barely repeat, a member with no bytes, and a name outside ASCII. One of the long runs
    // is of zero bytes, so content handled as a C string would be cut short.
    return {
        {"text.txt", text},
        {"runs.bin", std::string(100000, 'A') + "BBB" + std::string(70000, '\0') + "xy"},
        {"random.bin", PseudoRandomBytes(50000)},
        {"empty", ""},
        {"Ёж.txt", "ёжик"},
    };
}

// Turns lines of size, tab, name into a map from name to stored size: "4\tkeep.txt" becomes
// keep.txt -> 4. A name listed twice collapses into one entry, so callers compare the number of
// entries as well.
std::map<std::string, std::uint64_t> ParseListing(const std::string& out) {
    std::map<std::string, std::uint64_t> sizes;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const auto tab = line.find('\t');
        EXPECT_NE(tab, std::string::npos) << line;
        sizes[line.substr(tab + 1)] = std::stoull(line.substr(0, tab));
    }
    return sizes;
}

// The parameter is the value given to --method, so the same round trip runs once for each method.
class RoundTripTest : public testing::TestWithParam<const char*> {};

TEST_P(RoundTripTest, PackListTestUnpackGiveBackEveryFile) {
    const std::string method = GetParam();
    TempFolder scratch;
    const TestPath source = scratch / "source";
    fs::create_directory(source);
    const auto members = MixedMembers();
    for (const auto& [name, content] : members) {
        WriteFile(source / name, content);
    }
    const std::string archive = scratch / "a.quob";

    const RunResult pack = RunQuob({"pack", source, archive, "--method", method});
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    EXPECT_EQ(pack.out + pack.err, "");  // quiet by default
    // The method code is the byte right after the five characters QUOB1. at() throws on a shorter
    // file instead of reading past its end.
    EXPECT_EQ(ReadFile(archive).at(5), method == "rle" ? '\x01' : '\x00');

    const RunResult list = RunQuob({"list", archive});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    const auto stored = ParseListing(list.out);
    ASSERT_EQ(stored.size(), members.size());
    for (const auto& [name, content] : members) {
        ASSERT_EQ(stored.count(name), 1u) << name;
        // The listing gives the size inside the archive, which equals the file's size only when
        // nothing is encoded; under rle just the strongly shrinking member is checked.
        if (method == "none") {
            EXPECT_EQ(stored.at(name), content.size()) << name;
        }
    }
    if (method == "rle") {
        EXPECT_LT(stored.at("runs.bin"), 1000u);  // 170005 bytes, two runs
    }

    const RunResult test = RunQuob({"test", archive});
    EXPECT_EQ(test.exitCode, 0) << test.err;

    // The folder is deliberately not created: unpack has to make it.
    const TestPath dest = scratch / "dest";
    const RunResult unpack = RunQuob({"unpack", archive, dest});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
    // Counting first catches extra files, which the loop over the expected names would miss.
    ASSERT_EQ(EntryNames(dest).size(), members.size());
    for (const auto& [name, content] : members) {
        EXPECT_EQ(ReadFile(dest / name), content) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, RoundTripTest, testing::Values("none", "rle"));

// Arguments reach the tool whole: spaces, apostrophes and letters outside ASCII (read as UTF-16
// on Windows, where the narrow command line would lose them), and a trailing separator.
TEST(CliArguments, PathsWithSpacesAndCyrillicLettersReachTheTool) {
    TempFolder scratch;
    const TestPath source = scratch / "папка с 'кавычками' и пробелами";
    fs::create_directory(source);
    WriteFile(source / "Ёж.txt", "ёжик");
    const std::string archive = scratch / "архив ёлки.quob";
    ASSERT_EQ(RunQuob({"pack", source, archive}).exitCode, 0);
#ifdef _WIN32
    // In a Windows command line a backslash before a quote escapes it, so unless the runner
    // doubles it the argument would swallow its closing quote.
    const std::string separator = "\\";  // before the closing quote of the command line
#else
    const std::string separator = "/";
#endif
    const RunResult unpack = RunQuob({"unpack", archive, scratch / ("распаковано" + separator)});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
    EXPECT_EQ(ReadFile(scratch / "распаковано" / "Ёж.txt"), "ёжик");
}

TEST(CliPack, EmptyFolderGivesEightByteArchiveUnderDefaultMethod) {
    TempFolder scratch;
    fs::create_directory(scratch / "source");
    const std::string archive = scratch / "e.quob";

    ASSERT_EQ(RunQuob({"pack", scratch / "source", archive}).exitCode, 0);
    // Five characters of signature, the method code, one more header byte and the byte that ends
    // the catalog make eight. The method code 0x01 is the one rle writes, so rle is the default.
    EXPECT_EQ(ReadFile(archive), "QUOB1\x01\x01\x01"s);

    const RunResult list = RunQuob({"list", archive});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.out, "");
    EXPECT_EQ(RunQuob({"test", archive}).exitCode, 0);
    // An archive without members still produces the destination folder, only an empty one.
    ASSERT_EQ(RunQuob({"unpack", archive, scratch / "dest"}).exitCode, 0);
    EXPECT_TRUE(EntryNames(scratch / "dest").empty());
}

TEST(CliPack, StoresOnlyOrdinaryFiles) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs do not exist on Windows and symbolic links need a privilege there; "
                    "archive.FilesOnWindows.HiddenAndSystemFilesAreNotOrdinary lists by attributes";
#else
    TempFolder scratch;
    const TestPath source = scratch / "source";
    fs::create_directories(source / "sub");
    WriteFile(source / "keep.txt", "kept");
    WriteFile(source / ".hidden", "secret");
    WriteFile(source / "sub" / "inner.txt", "inner");
    // Nothing ever writes to this FIFO, so a tool that opened it for reading would hang the test.
    ASSERT_EQ(::mkfifo((source / "pipe").c_str(), 0600), 0);
    fs::create_symlink("keep.txt", source / "link.txt");
    const std::string archive = scratch / "a.quob";

    // The option is written with an equals sign here and as two arguments in the round trip, so
    // both spellings are covered.
    const RunResult pack = RunQuob({"pack", source, archive, "--method=none"});
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    const RunResult list = RunQuob({"list", archive});
    EXPECT_EQ(list.out, "4\tkeep.txt\n");
#endif
}

// The file standard output was sent to is left out when it lies in the folder, as a named
// archive is: it would be stored empty inside itself.
TEST(CliPack, StandardOutputsOwnFileInTheFolderIsLeftOut) {
#ifdef _WIN32
    GTEST_SKIP() << "the redirection is made by a POSIX shell";
#else
    TempFolder scratch;
    const TestPath source = scratch / "d";
    fs::create_directory(source);
    WriteFile(source / "a.txt", "a");
    // The shell opens stdout.quob before it starts the tool, so the file already lies in the
    // folder when the members are listed. The arguments after the script become $0 and $1, so the
    // paths are never parsed as shell text.
    const RunResult pack = RunProgram("/bin/sh", {"-c", "\"$0\" pack \"$1\" - > \"$1/stdout.quob\"",
                                                  QuobBinary(), std::string(source)});
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    const RunResult list = RunQuob({"list", source / "stdout.quob"});
    // The size before the tab depends on the encoding and is skipped; the rest is compared whole,
    // so a second member would fail the test.
    EXPECT_EQ(list.out.substr(list.out.find('\t')), "\ta.txt\n") << list.out;
#endif
}

TEST(CliArchive, NotAnArchiveFailsWithTheReadersMessage) {
    TempFolder scratch;
    WriteFile(scratch / "plain.txt", "just some text, long enough");
    WriteFile(scratch / "short", "QU");
    // One file is long enough to hold a header but has the wrong start; the other ends inside the
    // signature. Both must give the same message, not a read error for the short one.
    for (const char* file : {"plain.txt", "short"}) {
        for (std::vector<std::string> args : {std::vector<std::string>{"list", scratch / file},
                                              {"test", scratch / file},
                                              {"unpack", scratch / file, scratch / "dest"}}) {
            const RunResult result = RunQuob(args);
            EXPECT_EQ(result.exitCode, 1) << args[0] << " " << file;
            EXPECT_NE(result.err.find(kNotAnArchive), std::string::npos)
                << args[0] << " " << file << ": " << result.err;
            EXPECT_EQ(result.out, "");
        }
    }
    // unpack may or may not create the folder before it rejects the archive, but it must put
    // nothing in it.
    EXPECT_TRUE(!fs::exists(scratch / "dest") || fs::is_empty(scratch / "dest"));
}

// Under method 1 a member that is not a consistent stream is written as stored: unpack warns and
// succeeds, test names every such member and fails.
TEST(CliArchive, MembersThatDoNotDecodeAreKeptAsStoredAndNamed) {
    // The literals are split after some hex escapes because \x takes every hex digit that follows:
    // \x01ABC would be a single escape. The s suffix keeps the zero bytes, at which a plain C
    // string would end.
    const struct {
        const char* fault;
        std::string archive;
        std::map<std::string, std::string> extracted;
        std::vector<std::string> named;
    } cases[] = {
        {"no terminator",
         "QUOB1\x01\x01"
         "a?1?4\x02\x01"
         "ABC"s,
         {{"a", "ABC"}},
         {"a"}},
        {"second member, literals past the end",
         "QUOB1\x01\x01"
         "good?1?4\x02"
         "bad?4?8\x02\x01"
         "\x00\x00x"
         "\x00\x05\x00"
         "A"s,
         {{"good", "x"},
          {"bad",
           "\x00\x05\x00"
           "A"s}},
         {"bad"}},
        {"terminator, no data byte",
         "QUOB1\x01\x01"
         "p?1?3\x02"
         "q?3?5\x02\x01"
         "\x00\x00"
         "AB"s,
         {{"p", std::string(2, '\0')}, {"q", "AB"}},
         {"p", "q"}},
    };
    // In the second case good takes data bytes 1 to 4, which decode to x, and bad takes 4 to 8,
    // the bytes 00 05 00 41. Those announce more than they hold, so bad is extracted as these four
    // bytes and only bad is named.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        TempFolder scratch;
        WriteFile(scratch / "a.quob", c.archive);

        const RunResult unpack = RunQuob({"unpack", scratch / "a.quob", scratch / "dest"});
        EXPECT_EQ(unpack.exitCode, 0) << unpack.err;
        EXPECT_EQ(unpack.out, "");
        ASSERT_EQ(EntryNames(scratch / "dest").size(), c.extracted.size());
        for (const auto& [name, content] : c.extracted) {
            EXPECT_EQ(ReadFile(scratch / ("dest/" + name)), content) << name;
            const bool named = std::find(c.named.begin(), c.named.end(), name) != c.named.end();
            // Checked both ways: a faulty member must be named and a sound one must not. The
            // quotes matter, since a bare "a" would also be found in the archive's path.
            EXPECT_EQ(unpack.err.find("«" + name + "»") != std::string::npos, named) << unpack.err;
        }

        const std::string archiveNamed = "quob: " + std::string(scratch / "a.quob") + ": ";
        // rfind with position 0 can match only at the start, so this tests for a prefix without
        // searching the rest of the text.
        EXPECT_EQ(unpack.err.rfind(archiveNamed, 0), 0u) << unpack.err;

        const RunResult test = RunQuob({"test", scratch / "a.quob"});
        // The same archive that unpack accepts with a warning fails here, so a script can use test
        // to find members that were kept as stored.
        EXPECT_EQ(test.exitCode, 1);
        EXPECT_EQ(test.out, "");
        EXPECT_EQ(test.err.rfind(archiveNamed, 0), 0u) << test.err;
        for (const auto& [name, content] : c.extracted) {
            const bool named = std::find(c.named.begin(), c.named.end(), name) != c.named.end();
            EXPECT_EQ(test.err.find("«" + name + "»") != std::string::npos, named) << test.err;
        }
    }
}

TEST(CliArchive, MissingSourceFolderFails) {
    TempFolder scratch;
    const RunResult pack = RunQuob({"pack", scratch / "nowhere", scratch / "a.quob"});
    EXPECT_EQ(pack.exitCode, 1);
    EXPECT_FALSE(pack.err.empty());
    // The failure must not leave an empty or partial archive at the target path.
    EXPECT_FALSE(fs::exists(scratch / "a.quob"));
}

TEST(CliUnpack, ReplacesFilesAndSymlinksInDestWithoutFollowingThem) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#else
    TempFolder scratch;
    const TestPath source = scratch / "source";
    const TestPath outside = scratch / "outside";
    const TestPath dest = scratch / "dest";
    fs::create_directory(source);
    fs::create_directory(outside);
    fs::create_directory(dest);
    WriteFile(source / "a.txt", "new a");
    WriteFile(source / "b.txt", "new b");
    WriteFile(source / "c.txt", "new c");
    const std::string archive = scratch / "a.quob";
    ASSERT_EQ(RunQuob({"pack", source, archive}).exitCode, 0);

    WriteFile(outside / "victim.txt", "keep me");
    // Writing through this link would overwrite the victim outside the destination, so the link
    // itself has to be replaced.
    fs::create_symlink(outside / "victim.txt", dest / "a.txt");
    // Longer than the new content, so a write that did not truncate would leave the old tail
    // behind.
    WriteFile(dest / "b.txt", "an older and longer b");
    // Following a dangling link when creating a file makes its target, so created.txt would appear
    // outside the destination.
    fs::create_symlink(outside / "created.txt", dest / "c.txt");  // dangling

    const RunResult unpack = RunQuob({"unpack", archive, dest});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        // Comparing contents is not enough: reading follows links, so a member written through one
        // would still compare equal.
        EXPECT_FALSE(fs::is_symlink(dest / name)) << name;
        EXPECT_EQ(ReadFile(dest / name), ReadFile(source / name)) << name;
    }
    EXPECT_EQ(ReadFile(outside / "victim.txt"), "keep me");
    EXPECT_FALSE(fs::exists(outside / "created.txt"));
#endif
}

// A member that would take the place of the archive it comes from is refused before anything is
// written, however the folder and the archive are named.
TEST(CliUnpack, AMemberNamedLikeTheArchiveInItsFolderIsRefused) {
    struct Case {
        const char* label;
        bool folderThroughLink;
        bool archiveThroughLink;
        bool throughStandardInput = false;
    };
    const Case cases[] = {
        {"the archive's own folder", false, false},
        {"that folder named through a link", true, false},
        {"the archive named through a link", false, true},
        {"the archive given as standard input", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
#ifdef _WIN32
        if (c.folderThroughLink || c.archiveThroughLink || c.throughStandardInput) {
            continue;  // symbolic links need a privilege on Windows; the redirection a shell
        }
#endif
        TempFolder scratch;
        const TestPath source = scratch / "source";
        const TestPath dest = scratch / "dest";
        fs::create_directory(source);
        fs::create_directory(dest);
        // This member has the same name as the archive in the destination, so extracting it would
        // overwrite the file being read.
        WriteFile(source / "a.quob", "a member");
        WriteFile(source / "b.txt", "b");
        const std::string archive = dest / "a.quob";
        ASSERT_EQ(RunQuob({"pack", source, archive}).exitCode, 0);
        const std::string bytes = ReadFile(archive);
        // named and folder are the spellings handed to the tool and may go through links; archive
        // and dest remain the real paths for the checks below.
        std::string named = archive;
        std::string folder = dest;
#ifndef _WIN32
        if (c.archiveThroughLink) {
            named = scratch / "link.quob";
            fs::create_symlink(archive, named);
        }
        if (c.folderThroughLink) {
            folder = scratch / "folder-link";
            fs::create_directory_symlink(dest, folder);
        }
#endif
        // With standard input the tool is given "-" and no path for the archive, so comparing
        // names cannot find the clash; it has to recognise the open file itself.
        const RunResult unpack =
            c.throughStandardInput ? RunProgram("/bin/sh", {"-c", "\"$0\" unpack - \"$1\" < \"$2\"",
                                                            QuobBinary(), folder, named})
                                   : RunQuob({"unpack", named, folder});
        EXPECT_EQ(unpack.exitCode, 1);
        EXPECT_NE(unpack.err.find("«a.quob»"), std::string::npos) << unpack.err;
        EXPECT_NE(unpack.err.find("это сам архив"), std::string::npos) << unpack.err;
        EXPECT_EQ(ReadFile(archive), bytes);
        // b.txt has no conflict, yet it must be absent too: the refusal covers the whole archive.
        EXPECT_EQ(EntryNames(dest), std::set<std::string>{"a.quob"});
    }
}

// What stands in the destination and cannot be replaced is found before the first member is
// written: a refusal changes nothing.
TEST(CliUnpack, AConflictAnywhereInTheDestinationIsFoundBeforeAnythingIsWritten) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs, sockets and device files do not exist on Windows";
#else
    struct Case {
        const char* label;
        // A kind that cannot be created, such as a device without root or a socket whose path is
        // too long, is reported and skipped instead of failing the test.
        std::function<bool(const std::string& path)> make;  // false: cannot be made here
        const char* said;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; },
         "обычным файлом. Ничего не записано"},
        {"a socket", [](const std::string& path) { return MakeSocket(path); },
         "обычным файлом. Ничего не записано"},
        {"a device",
         [](const std::string& path) {
             // Creating a device node takes privileges, and even root may be denied it in a
             // container, so the result of mknod counts as well.
             return RunningAsRoot() && ::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
         },
         "обычным файлом. Ничего не записано"},
        {"a folder", [](const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; },
         "уже есть папка"},
    };
    TempFolder scratch;
    const TestPath source = scratch / "source";
    fs::create_directory(source);
    // The obstacle will stand at b, the middle name. A tool that checked each member only as it
    // reached it would already have replaced a.
    for (const char* name : {"a", "b", "c"}) {
        WriteFile(source / name, std::string("new ") + name);
    }
    const std::string archive = scratch / "x.quob";
    ASSERT_EQ(RunQuob({"pack", source, archive}).exitCode, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TestPath dest = scratch / "dest";
        // The path is shared by all the rounds, so the previous obstacle has to go first;
        // remove_all accepts a folder that is not there yet.
        fs::remove_all(dest);
        fs::create_directory(dest);
        WriteFile(dest / "a", "old a");
        if (!c.make(dest / "b")) {
            std::cout << "not tried here: " << c.label << "\n";
            continue;
        }
        const RunResult unpack = RunQuob({"unpack", archive, dest});
        EXPECT_EQ(unpack.exitCode, 1);
        // The FIFO, the socket and the device share one message about not being an ordinary file,
        // while a folder has its own.
        EXPECT_NE(unpack.err.find(c.said), std::string::npos) << unpack.err;
        EXPECT_EQ(ReadFile(dest / "a"), "old a");
        // c comes after the obstacle and must not appear either, and b is still there because the
        // refusal does not clear it away.
        EXPECT_EQ(EntryNames(dest), (std::set<std::string>{"a", "b"}));
    }
#endif
}

}  // namespace
}  // namespace quob::test
