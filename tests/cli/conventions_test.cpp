// The tool as people use it at a terminal and in pipes: "-" for the archive, what pack leaves
// out, -v, -k, list -l, names quoted on a terminal and raw in a pipe, the summary on a terminal.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <locale.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "tests/support/cli_runner.h"
#include "tests/support/environment.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "tests/support/terminal_runner.h"

namespace quob::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Runs every child with TMP pointing into a scratch folder, to see what it leaves there.
class PrivateTemporaryFolder {
  public:
    // The scratch folder is made first, then the old TMP is saved, then TMP is changed. The
    // members' order gives the first two steps, and on the way out saved_ is destroyed before the
    // folder it stands in front of.
    PrivateTemporaryFolder() {
        fs::create_directory(scratch_ / "tmp");
        SavedEnvironment::Set("TMP", Path());
    }
    // Built from scratch_ on each call, so that tests can also search a message for it, to see
    // that no temporary path reaches the user.
    std::string Path() const { return scratch_ / "tmp"; }
    // True when the children run so far have left nothing behind. A file that a child made and
    // removed again does not count.
    bool Empty() const { return fs::is_empty(Path()); }

  private:
    // Must stay above saved_: members are built in the order they are declared, so this folder is
    // placed while TMP still has its old value.
    TempFolder scratch_;
    SavedEnvironment saved_{"TMP"};
};

// A terminal turns each "\n" into "\r\n"; this takes the "\r" out again so that the text can be
// compared with what the tool wrote. The tests that need it are skipped on Windows, hence
// maybe_unused.
[[maybe_unused]] std::string WithoutCarriageReturns(std::string text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a "\r" only when "\n" comes right after it. "a\r\n" gives "a\n", while a "\r" in
        // the middle of a line or at the very end stays and makes the comparison fail.
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            plain += text[i];
        }
    }
    return plain;
}

// A folder with a.txt (runs, so RLE shrinks it) and "b c.bin", packed into folder/../a.quob.
struct Packed {
    // Must stay the first member: source and archive are computed from it.
    TempFolder scratch;
    std::string source = scratch / "source";
    std::string archive = scratch / "a.quob";
    // 5003 and 3 bytes, 5006 together: the long listing and the terminal summary below are checked
    // against these numbers. A map keeps the names sorted, which is also the order the tests
    // expect them to be printed in.
    std::map<std::string, std::string> files = {{"a.txt", std::string(5000, 'a') + "xyz"},
                                                {"b c.bin", "\x01\x02\x03"s}};
    explicit Packed(const char* method = "rle") {
        fs::create_directory(source);
        for (const auto& [name, bytes] : files) {
            WriteFile(scratch / ("source/" + name), bytes);
        }
        // The constructor cannot use ASSERT, which needs a function returning void, so a failed
        // pack is recorded here and the test goes on.
        const RunResult pack = RunQuob({"pack", source, archive, "--method", method});
        EXPECT_EQ(pack.exitCode, 0) << pack.err;
    }
};

TEST(CliDash, UnpackListAndTestReadTheArchiveFromStandardInput) {
    const Packed packed;
    const std::string bytes = ReadFile(packed.archive);
    // Made after packed, so that the source and the archive lie outside the folder that must stay
    // empty.
    const PrivateTemporaryFolder tmp;

    const RunResult list = RunQuob({"list", "-"}, bytes);
    EXPECT_EQ(list.exitCode, 0) << list.err;
    // The same archive read by name is the reference: nothing in the listing may depend on where
    // the bytes came from.
    EXPECT_EQ(list.out, RunQuob({"list", packed.archive}).out);

    const RunResult test = RunQuob({"test", "-"}, bytes);
    EXPECT_EQ(test.exitCode, 0) << test.err;

    // Beside the archive and not under TMP, or the unpacked files themselves would make the last
    // check fail.
    const std::string dest = packed.scratch / "dest";
    const RunResult unpack = RunQuob({"unpack", "-", dest}, bytes);
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
    for (const auto& [name, content] : packed.files) {
        EXPECT_EQ(ReadFile(dest + "/" + name), content) << name;
    }
    // Checked once, after list, test and unpack have all read the archive from standard input.
    EXPECT_TRUE(tmp.Empty()) << "the copy of standard input is left behind";
}

TEST(CliDash, AFailureOnStandardInputNamesStandardInput) {
    const TempFolder scratch;  // before TMP moves, which would put it there
    const PrivateTemporaryFolder tmp;
    for (const char* command : {"list", "test"}) {
        // The catalog gives the member "a" positions 1 up to but not including 9, so 8 bytes, and
        // none follow. The literal is split before "a" because a hex escape takes every hex digit
        // after it: "\x01a" would be one escape.
        const RunResult result = RunQuob({command, "-"},
                                         "QUOB1\x01\x01"
                                         "a?1?9\x02\x01"s);
        EXPECT_EQ(result.exitCode, 1);
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with these words.
        EXPECT_EQ(result.err.rfind("quob: стандартный ввод: Архив повреждён: ", 0), 0u)
            << result.err;
        // The user typed "-" and knows nothing of a temporary copy, so its path must not show in
        // the message.
        EXPECT_EQ(result.err.find(tmp.Path()), std::string::npos) << result.err;
    }
    // Here the sixth byte, which is 0 for none and 1 for rle, is 7. The refusal has to come before
    // the destination folder is made.
    const RunResult unpack = RunQuob({"unpack", "-", scratch / "dest"}, "QUOB1\x07\x01\x01"s);
    EXPECT_EQ(unpack.exitCode, 1);
    EXPECT_EQ(unpack.err.find(tmp.Path()), std::string::npos) << unpack.err;
    EXPECT_FALSE(fs::exists(scratch / "dest"));
    EXPECT_TRUE(tmp.Empty());
}

TEST(CliDash, PackToStandardOutputWritesTheSameArchive) {
    const Packed packed;
    const PrivateTemporaryFolder tmp;
    // No --method is given, while packed was made with "rle", so the equality below also fixes rle
    // as the default.
    const RunResult pack = RunQuob({"pack", packed.source, "-"});
    EXPECT_EQ(pack.exitCode, 0) << pack.err;
    EXPECT_EQ(pack.out, ReadFile(packed.archive));
    // Standard error is a pipe here, so the summary meant for a terminal must not appear either.
    EXPECT_EQ(pack.err, "");
    EXPECT_TRUE(tmp.Empty());

    // With the archive on standard output the names have to go to standard error; when the archive
    // is a file they go to standard output (see CliVerbose).
    const RunResult verbose = RunQuob({"pack", "-v", packed.source, "-"});
    EXPECT_EQ(verbose.out, ReadFile(packed.archive)) << "names must not go into the archive";
    EXPECT_EQ(verbose.err, "a.txt\nb c.bin\n");
}

TEST(CliDash, PackRefusesToWriteAnArchiveOntoATerminal) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no pseudo-terminals to run the tool on";
#else
    const Packed packed;
    const TerminalRunResult pack = RunQuobOnTerminal({"pack", packed.source, "-"}, true);
    EXPECT_EQ(pack.exitCode, 1);
    EXPECT_NE(pack.terminal.find("quob: стандартный вывод: Архив не выводится на терминал"),
              std::string::npos)
        << pack.terminal;
    // An archive begins with these five letters, so their absence shows that the refusal came
    // before the first byte was written.
    EXPECT_EQ(pack.terminal.find("QUOB1"), std::string::npos);
#endif
}

// Binary on a terminal only garbles it, and a terminal as the archive to read would wait for
// ever: each is refused with one line, before anything reaches the terminal.
TEST(CliTerminal, BinaryOutputAndArchiveInputOnATerminalAreRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no pseudo-terminals to run the tool on";
#else
    const Packed packed;
    const std::string dest = packed.scratch / "dest";
    const std::string toTerminal = "quob: стандартный вывод: ";
    const std::string fromTerminal =
        "quob: стандартный ввод: Архив не читается с терминала: направьте в стандартный ввод "
        "файл или канал.\n";
    // said is all that may appear on the terminal, compared whole, so a single stray byte of
    // output fails the case. The last case has a terminal at both ends, and the message about the
    // input is the one expected.
    const struct {
        std::vector<std::string> args;
        bool stdinOnTerminal;
        std::string said;
    } cases[] = {
        {{"rle", "encode", packed.source + "/a.txt", "-"},
         false,
         toTerminal + "Поток RLE не выводится на терминал: направьте стандартный вывод в файл или "
                      "канал.\n"},
        {{"unpack", "-O", packed.archive},
         false,
         toTerminal + "Файлы архива не выводятся на терминал: направьте стандартный вывод в файл "
                      "или канал.\n"},
        {{"list", "-"}, true, fromTerminal},
        {{"list", "-l", "-"}, true, fromTerminal},
        {{"test", "-"}, true, fromTerminal},
        {{"unpack", "-", dest}, true, fromTerminal},
        {{"unpack", "-O", "-"}, true, fromTerminal},
    };
    for (const auto& c : cases) {
        // Reads two arguments without a check, so every case needs at least two.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const TerminalRunResult run = RunQuobOnTerminal(c.args, true, c.stdinOnTerminal);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(WithoutCarriageReturns(run.terminal), c.said);
    }
    // One case names dest as the folder to unpack into: it must be refused before the folder is
    // created.
    EXPECT_FALSE(fs::exists(dest));
#endif
}

// The format has no checksums: test cannot see a changed data byte, and says what it did check.
TEST(CliTest, SaysInOneLineWhatItChecks) {
    for (const std::string method : {"none", "rle"}) {
        SCOPED_TRACE(method);
        const Packed packed(method.c_str());
        // Only a byte changes and not the length, so the positions in the catalog still fit the
        // data. The last member is "b c.bin", whose final byte 0x03 becomes 0x23.
        std::string bytes = ReadFile(packed.archive);
        bytes.back() = static_cast<char>(bytes.back() ^ 0x20);  // a literal byte of the last member
        WriteFile(packed.archive, bytes);
        const RunResult test = RunQuob({"test", packed.archive});
        EXPECT_EQ(test.exitCode, 0) << test.err;
        EXPECT_EQ(test.err, "");
        // Under none there are no compressed streams to decode, so the line may claim only the
        // catalog; under rle it claims the streams as well.
        EXPECT_EQ(test.out, packed.archive +
                                (method == "none" ? ": каталог в порядке"
                                                  : ": каталог и сжатые потоки в порядке") +
                                "; контрольных сумм в формате нет, изменённые байты данных не "
                                "видны.\n");
    }
}

TEST(CliErrors, EveryFailureIsOneLineNamingTheProgramAndTheFile) {
    TempFolder scratch;
    // Two unreadable archives: one does not begin with the signature, the other stops inside its
    // catalog, after a member's positions and before the bytes that end the entry and the catalog.
    WriteFile(scratch / "text.quob", "just text");
    WriteFile(scratch / "cut.quob",
              "QUOB1\x01\x01"
              "a?1?2"s);
    fs::create_directory(scratch / "folder");
    // file is the path the message has to name. It is not always the archive: pack names the
    // missing source folder, and rle decode its input.
    const struct {
        std::vector<std::string> args;
        std::string file;
    } cases[] = {
        {{"list", scratch / "text.quob"}, scratch / "text.quob"},
        {{"test", scratch / "cut.quob"}, scratch / "cut.quob"},
        {{"unpack", scratch / "missing.quob", scratch / "dest"}, scratch / "missing.quob"},
        {{"pack", scratch / "no-folder", scratch / "new.quob"}, scratch / "no-folder"},
        {{"pack", scratch / "folder", scratch / "folder"}, scratch / "folder"},
        {{"rle", "decode", scratch / "text.quob", scratch / "out"}, scratch / "text.quob"},
    };
    for (const auto& c : cases) {
        const RunResult result = RunQuob(c.args);
        EXPECT_EQ(result.exitCode, 1) << c.args.front();
        EXPECT_EQ(result.err.rfind("quob: " + c.file + ": ", 0), 0u) << result.err;
        // The search starts behind the first mention: 6 is the length of "quob: ", and the file's
        // own length follows. Finding the path again means that the message names it twice.
        EXPECT_EQ(result.err.find(c.file, 6 + c.file.size()), std::string::npos)
            << "the file is named once: " << result.err;
        // Exactly one line break, so neither a second line nor a message without its end passes.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

TEST(CliPack, SaysWhatItLeftOutAndWhyUnlessQuiet) {
    TempFolder scratch;
    const std::string source = scratch / "source";
    // Makes source and the subfolder in one call. Of the entries here only kept.txt may go into
    // the archive.
    fs::create_directories(source + "/sub");
    WriteFile(source + "/kept.txt", "x");
    WriteFile(source + "/.hidden", "h");
#ifdef _WIN32
    // Hidden by its mark there; links need a privilege.
    ASSERT_TRUE(
        ::SetFileAttributesW(PathArg(source + "/.hidden").Get().c_str(), FILE_ATTRIBUTE_HIDDEN));
    const std::string leftOut = "не упаковано 2: подпапок 1, скрытых файлов 1";
#else
    // The target is relative to the link's own folder and exists, so the link is left out for
    // being a link and not for being broken. It raises the count from 2 to 3.
    fs::create_symlink("kept.txt", source + "/link");
    const std::string leftOut = "не упаковано 3: подпапок 1, скрытых файлов 1, ссылок 1";
#endif

    const RunResult pack = RunQuob({"pack", source, scratch / "a.quob"});
    EXPECT_EQ(pack.exitCode, 0) << pack.err;
    // Leaving something out is not a failure: the exit code above is 0, and the note is all there
    // is on standard error.
    EXPECT_EQ(pack.err, "quob: " + source + ": " + leftOut + "\n");

    const RunResult quiet = RunQuob({"pack", "-q", source, scratch / "b.quob"});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out + quiet.err, "");
    // -q silences the note but changes nothing in what is packed.
    EXPECT_EQ(RunQuob({"list", scratch / "b.quob"}).out, "3\tkept.txt\n");  // 00 00 "x"
}

TEST(CliVerbose, NamesEachMemberAsItIsPackedOrUnpacked) {
    for (const char* method : {"none", "rle"}) {
        SCOPED_TRACE(method);
        const Packed packed(method);
        // -v comes after the paths here and --verbose before them below, so both spellings and
        // both places are tried.
        const RunResult pack =
            RunQuob({"pack", packed.source, packed.scratch / "v.quob", "-v", "--method", method});
        EXPECT_EQ(pack.out, "a.txt\nb c.bin\n");
        const RunResult unpack =
            RunQuob({"unpack", "--verbose", packed.archive, packed.scratch / "d"});
        EXPECT_EQ(unpack.exitCode, 0) << unpack.err;
        EXPECT_EQ(unpack.out, "a.txt\nb c.bin\n");
        EXPECT_EQ(unpack.err, "");
    }
}

// -k as tar's: every file kept is an error and the exit code is 2 at the end, after the other
// members are written; --skip-old-files keeps them without a word.
TEST(CliUnpack, OldFilesAreKeptAsErrorsWithKAndQuietlyWithSkipOldFiles) {
    const Packed packed;
    const std::string dest = packed.scratch / "dest";
#ifdef _WIN32
    // The tool joins the folder and the member's name with the system's own separator, so the
    // expected path differs here.
    const std::string kept = "quob: " + dest + "\\a.txt: Файл уже есть и не заменён.\n";
#else
    const std::string kept = "quob: " + dest + "/a.txt: Файл уже есть и не заменён.\n";
#endif
    const struct {
        const char* option;
        int exitCode;
        std::string err;
    } cases[] = {
        {"-k", 2, kept},
        {"--keep-old-files", 2, kept},
        {"--skip-old-files", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // Each case starts afresh. A "b c.bin" left by the case before would be kept too, and the
        // error would then name two files instead of one.
        fs::remove_all(dest);
        fs::create_directory(dest);
        // Differs from the packed a.txt, so overwriting it would show.
        WriteFile(dest + "/a.txt", "mine");
        const RunResult keep = RunQuob({"unpack", c.option, packed.archive, dest});
        EXPECT_EQ(keep.exitCode, c.exitCode) << keep.err;
        EXPECT_EQ(ReadFile(dest + "/a.txt"), "mine");
        // a.txt comes first in the archive, so this shows that unpacking goes on past a file that
        // was kept.
        EXPECT_EQ(ReadFile(dest + "/b c.bin"), packed.files.at("b c.bin"));
        EXPECT_EQ(keep.err, c.err);
    }

    // Works on the folder as the last case left it, with "mine" in a.txt: without an option old
    // files are replaced, silently and with exit code 0.
    const RunResult replace = RunQuob({"unpack", packed.archive, dest});
    EXPECT_EQ(replace.exitCode, 0);
    EXPECT_EQ(ReadFile(dest + "/a.txt"), packed.files.at("a.txt"));
    EXPECT_EQ(replace.err, "");
}

// The decimal point a number shown to a person has under LC_ALL=C, and under ru_RU when the
// system has that locale. Windows takes it from the user's regional settings, not from the
// environment: there only the digits are compared (see Digits).
struct LocaleCase {
    const char* locale;
    const char* point;
};

// Always holds at least the C locale, so the loops over it run everywhere. Where ru_RU is not
// installed the comma is simply not tried.
std::vector<LocaleCase> LocalesHere() {
    std::vector<LocaleCase> locales = {{"C", "."}};
#ifndef _WIN32
    // newlocale returns a null locale when the system does not have the one asked for. Only that
    // answer matters, so the object is freed at once; the child process picks its locale from
    // LC_ALL.
    if (const locale_t ru = ::newlocale(LC_ALL_MASK, "ru_RU.UTF-8", static_cast<locale_t>(nullptr));
        ru != static_cast<locale_t>(nullptr)) {
        ::freelocale(ru);
        locales.push_back({"ru_RU.UTF-8", ","});
    }
#endif
    return locales;
}

// On Windows makes every comma a point, so that one expected text fits any regional setting.
// Elsewhere the text comes back as it is, and the decimal point itself is tested.
[[maybe_unused]] std::string Digits(std::string text) {
#ifdef _WIN32
    for (char& c : text) {
        c = c == ',' ? '.' : c;
    }
#endif
    return text;
}

// One row of the long listing, as the columns line up.
std::string LongRow(std::uint64_t original, std::uint64_t stored, const std::string& method,
                    const std::string& name, const std::string& point = ".") {
    // Pads with spaces on the left. text must not be longer than width: the difference is unsigned
    // and would wrap to a huge length.
    const auto right = [](const std::string& text, std::size_t width) {
        return std::string(width - text.size(), ' ') + text;
    };
    // Tenths of a percent, rounded to the nearest by adding half the divisor. 5 stored bytes of 3
    // give (5000 + 1) / 3 = 1667, shown as "166.7 %". An empty original has no ratio: it gets a
    // dash, and nothing is divided by zero.
    const std::uint64_t tenths = original == 0 ? 0 : (stored * 1000 + original / 2) / original;
    const std::string ratio =
        original == 0 ? "—"
                      : std::to_string(tenths / 10) + point + std::to_string(tenths % 10) + " %";
    // The ratio takes 8 columns. The dash is one column wide but three bytes long in UTF-8, so its
    // padding is the fixed 7 and not 8 minus the size. "100.0 %" is 7 bytes and gets one space.
    return right(std::to_string(original), 12) + " " + right(std::to_string(stored), 12) + " " +
           right(method, 5) + " " + std::string(original == 0 ? 7 : 8 - ratio.size(), ' ') + ratio +
           "  " + name + "\n";
}

TEST(CliList, LongListingGivesOriginalSizesMethodRatioAndTotals) {
    for (const std::string method : {"none", "rle"}) {
        SCOPED_TRACE(method);
        const Packed packed(method.c_str());
        // Stored sizes by name, read from the plain listing, so the long listing is checked
        // against what the tool says elsewhere and not against sizes written down here.
        std::map<std::string, std::uint64_t> stored;
        const RunResult plain = RunQuob({"list", packed.archive});
        std::istringstream lines(plain.out);
        for (std::string line; std::getline(lines, line);) {
            // A line is the size, a tab and the name. stoull stops at the tab by itself, and
            // everything after the first tab is the name.
            stored[line.substr(line.find('\t') + 1)] = std::stoull(line);
        }

        for (const LocaleCase& locale : LocalesHere()) {
            SCOPED_TRACE(locale.locale);
            const SavedEnvironment saved{"LC_ALL"};
            // LC_ALL outranks LANG and the other LC_ variables, so the settings of whoever runs
            // the tests do not matter.
            SavedEnvironment::Set("LC_ALL", locale.locale);
            const RunResult list = RunQuob({"list", "-l", packed.archive});
            ASSERT_EQ(list.exitCode, 0) << list.err;
            // Cuts off the heading, which is not compared; everything below it is.
            const std::string rows = Digits(list.out.substr(list.out.find('\n') + 1));
            // The last row is the total, and its ratio comes from the summed sizes, not from an
            // average of the two ratios. A name missing from the plain listing would count as 0
            // stored bytes here and fail the comparison.
            EXPECT_EQ(rows, LongRow(5003, stored["a.txt"], method, "a.txt", locale.point) +
                                LongRow(3, stored["b c.bin"], method, "b c.bin", locale.point) +
                                LongRow(5006, stored["a.txt"] + stored["b c.bin"], method,
                                        "всего файлов: 2", locale.point));
            // The plain listing is for scripts: the same bytes whatever the locale.
            EXPECT_EQ(RunQuob({"list", packed.archive}).out, plain.out);
        }
    }
}

TEST(CliList, LongListingOfAMemberThatIsNoStreamShowsItAsStored) {
    // The archive says rle, but its only member, the three bytes "ABC" at positions 1 to 3, is not
    // a consistent stream. Hence the row of 3 and 3 bytes under none.
    TempFolder scratch;
    WriteFile(scratch / "a.quob",
              "QUOB1\x01\x01"
              "a?1?4\x02\x01"
              "ABC"s);
    const SavedEnvironment saved{"LC_ALL"};
    // Fixes the decimal point as ".", which LongRow takes when none is given.
    SavedEnvironment::Set("LC_ALL", "C");
    const RunResult list = RunQuob({"list", "-l", scratch / "a.quob"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // Searched for and not compared whole, since the heading and the totals are in the output too.
    EXPECT_NE(Digits(list.out).find(LongRow(3, 3, "none", "a")), std::string::npos) << list.out;
}

TEST(CliTerminal, NamesAreQuotedOnATerminalAndRawInAPipe) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no pseudo-terminals to run the tool on";
#else
    // Every member is one byte long, so each line starts with 1. The s suffix matters: the archive
    // has a zero byte after its signature, and a plain C string would end there.
    TempFolder scratch;
    // "b c", "it's" and "del" DEL "name": what ls shows and what a script reads.
    WriteFile(scratch / "a.quob",
              "QUOB1\x00\x01"
              "b c?1?2\x02"
              "it's?2?3\x02"
              "del\x7fname?3?4\x02"
              "plain?4?5\x02\x01"
              "wxyz"s);
    const RunResult piped = RunQuob({"list", scratch / "a.quob"});
    // A script gets the names byte for byte, the DEL included.
    EXPECT_EQ(piped.out, "1\tb c\n1\tit's\n1\tdel\x7fname\n1\tplain\n");

    const TerminalRunResult shown = RunQuobOnTerminal({"list", scratch / "a.quob"}, true);
    EXPECT_EQ(shown.exitCode, 0);
    // The quoted forms are shell syntax. A quote inside a name closes the string, adds \' and
    // opens it again; DEL, 0x7f, is written as octal 177 in $'...'; "plain" needs no quotes.
    EXPECT_EQ(WithoutCarriageReturns(shown.terminal),
              "1\t'b c'\n1\t'it'\\''s'\n1\t'del'$'\\177''name'\n1\tplain\n");
#endif
}

TEST(CliTerminal, PackEndsWithASummaryOnlyOnATerminalAndNotWhenQuiet) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no pseudo-terminals to run the tool on";
#else
    const Packed packed;
    for (const LocaleCase& locale : LocalesHere()) {
        SCOPED_TRACE(locale.locale);
        const SavedEnvironment saved{"LC_ALL"};
        SavedEnvironment::Set("LC_ALL", locale.locale);
        const TerminalRunResult pack =
            RunQuobOnTerminal({"pack", packed.source, packed.scratch / "t.quob"}, false);
        EXPECT_EQ(pack.exitCode, 0);
        // The size of the whole archive, signature and catalog included, and not the sum of the
        // stored members as in the long listing.
        const std::uint64_t stored = fs::file_size(packed.scratch / "t.quob");
        // Rounded as in LongRow, with 5006 original bytes: an archive of 100 bytes would give
        // (100000 + 2503) / 5006 = 20, shown as "2.0 %".
        const std::uint64_t tenths = (stored * 1000 + 5006 / 2) / 5006;
        EXPECT_EQ(WithoutCarriageReturns(pack.terminal),
                  "quob: упаковано файлов: 2, байт: 5006 → " + std::to_string(stored) + " (" +
                      std::to_string(tenths / 10) + locale.point + std::to_string(tenths % 10) +
                      " %)\n");
    }

    // An archive kept inside its own folder is not counted on its next pack: it is not stored.
    const std::string inside = packed.source + "/self.quob";
    // The first pack only puts the archive into the folder; the second one then finds it there,
    // and must still report 2 files and 5006 bytes.
    ASSERT_EQ(RunQuob({"pack", packed.source, inside}).exitCode, 0);
    const TerminalRunResult again = RunQuobOnTerminal({"pack", packed.source, inside}, false);
    EXPECT_EQ(again.terminal.rfind("quob: упаковано файлов: 2, байт: 5006 → ", 0), 0u)
        << again.terminal;

    // The source folder now holds self.quob as well. That does not matter here, as only the exit
    // code and the silence are checked.
    const TerminalRunResult quiet =
        RunQuobOnTerminal({"pack", "-q", packed.source, packed.scratch / "q.quob"}, false);
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.terminal, "");
#endif
}

}  // namespace
}  // namespace quob::test
