// What pack stores: files from a list (-T, --null), names left out by --exclude, and files whose
// names the archive cannot hold, refused all at once or left out with --skip-unstorable.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli_runner.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace quob::test {
namespace {

using namespace std::string_literals;
using Sizes = std::map<std::string, std::uint64_t>;

// name -> stored size, from the plain listing.
Sizes Listed(const std::string& archive) {
    const RunResult list = RunQuob({"list", archive});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    Sizes sizes;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
        // Each line is a size, a tab and a name. stoull stops at the tab and the name is all that
        // follows it, so "19\tgood.txt" gives sizes["good.txt"] = 19. A line that starts with no
        // number makes stoull throw.
        sizes[line.substr(line.find('\t') + 1)] = std::stoull(line);
    }
    return sizes;
}

// The names a member may not have on Windows cannot be made there at all.
#ifdef _WIN32
const std::string kSeparator = "\\";  // how the tool joins a folder and a name
const std::vector<std::string> kUnstorable = {"日本.txt"};
#else
const std::string kSeparator = "/";
// Keep these in byte order (0x61, 0x74, 0xE6): UnstorableLines walks them as they stand, and the
// tests compare the whole of stderr with its result.
const std::vector<std::string> kUnstorable = {"a?b", "tab\there", "日本.txt"};
#endif

// The tool prints a control character as an escape, so the tab turns into the four characters
// \x09. Other names come back unchanged.
std::string Shown(const std::string& name) {
    return name == "tab\there" ? "tab\\x09here" : name;
}

std::string Problem(const std::string& name);

// What pack says of every unstorable file in folder, each line ending in tail.
std::string UnstorableLines(const std::string& folder, const std::string& tail) {
    std::string lines;
    for (const std::string& name : kUnstorable) {
        // The tail brings its own leading space, since the text from Problem ends in a full stop.
        lines += "quob: " + folder + kSeparator + Shown(name) + ": " + Problem(name) + tail + "\n";
    }
    return lines;
}

// A name without a branch of its own gets the control character message, so a new entry in
// kUnstorable with another defect needs a branch here.
std::string Problem(const std::string& name) {
    if (name == "a?b") {
        return "Имя файла «a?b» недопустимо в архиве: в нём есть знак «?».";
    }
    if (name == "日本.txt") {
        return "Имя файла «日本.txt» недопустимо в архиве: в нём есть символы, которых нет в "
               "кодировке Windows-1251.";
    }
    return "Имя файла «" + Shown(name) + "» недопустимо в архиве: в нём есть управляющий символ.";
}

// The members are initialised in the order declared, so scratch must stay first: the two paths are
// built from it. The archive lies beside source, not in it, and so is never among the files
// packed.
struct Folder {
    TempFolder scratch;
    std::string source = scratch.Make("source");
    std::string archive = scratch / "a.quob";
    explicit Folder(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            WriteFile(source + "/" + name, "content of " + name);
        }
    }
    // "content of " has 11 bytes and the name adds its UTF-8 bytes, not its characters:
    // "Отчёт.doc" is 14 bytes, so its size is 25. It can be compared with a listing because those
    // packs use --method none.
    std::uint64_t Size(const std::string& name) const { return 11 + name.size(); }
};

TEST(CliPackUnstorable, EveryUnstorableFileIsNamedAndNothingIsWritten) {
    std::vector<std::string> names = kUnstorable;
    names.push_back("good.txt");
    const Folder folder(names);
    // An archive already in place lets the test tell a refused pack from one that emptied or
    // replaced the file.
    WriteFile(folder.archive, "the previous archive");
    const RunResult pack = RunQuob({"pack", folder.source, folder.archive});
    EXPECT_EQ(pack.exitCode, 1);
    // The folder is listed in the order of its names' bytes.
    EXPECT_EQ(pack.err, UnstorableLines(folder.source, " Архив не сохранён."));
    EXPECT_EQ(ReadFile(folder.archive), "the previous archive");
    EXPECT_EQ(TemporariesIn(folder.scratch.Path()), std::vector<std::string>{});
}

TEST(CliPackUnstorable, SkipUnstorableLeavesThemOutWithAWarningEachAndExitsWithOne) {
    std::vector<std::string> names = kUnstorable;
    names.push_back("good.txt");
    const Folder folder(names);
    const RunResult pack =
        RunQuob({"pack", "--skip-unstorable", "--method", "none", folder.source, folder.archive});
    // The archive is written, yet the status is 1, so a script can notice that something was left
    // out.
    EXPECT_EQ(pack.exitCode, 1);
    EXPECT_EQ(pack.err, UnstorableLines(folder.source, " Файл не упакован."));
    EXPECT_EQ(Listed(folder.archive), (Sizes{{"good.txt", folder.Size("good.txt")}}));

    // Each name is a pattern that matches itself: excluded, nothing is left to skip.
    std::vector<std::string> args = {"pack", "--skip-unstorable", "--method",
                                     "none", folder.source,       folder.scratch / "b.quob"};
    for (const std::string& name : kUnstorable) {
        args.insert(args.end(), {"--exclude", name});
    }
    const RunResult clean = RunQuob(args);
    // Status 0 and an empty stderr show that an excluded file does not count as unstorable, even
    // though its name could not be stored.
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
    EXPECT_EQ(clean.err, "");
    EXPECT_EQ(Listed(folder.scratch / "b.quob"), (Sizes{{"good.txt", folder.Size("good.txt")}}));
}

TEST(CliPackExclude, PatternsOnTheMemberNameLeaveFilesOut) {
    const Folder folder({"a.tmp", "b.txt", "c.txt~", "Отчёт.doc", "Отчёт.tmp"});
    // In "?.t[!m]*" the "?" takes one character and [!m] refuses an m: b.txt and c.txt~ match and
    // are left out, a.tmp fails at the m, and Отчёт.tmp has five characters before its dot. The
    // last case leaves out everything, which still has to succeed with an empty archive.
    const struct {
        std::vector<std::string> excludes;
        std::vector<std::string> stored;
    } cases[] = {
        {{}, {"a.tmp", "b.txt", "c.txt~", "Отчёт.doc", "Отчёт.tmp"}},
        {{"*.tmp"}, {"b.txt", "c.txt~", "Отчёт.doc"}},
        {{"*.tmp", "*~"}, {"b.txt", "Отчёт.doc"}},
        {{"Отчёт.*"}, {"a.tmp", "b.txt", "c.txt~"}},
        {{"?.t[!m]*"}, {"a.tmp", "Отчёт.doc", "Отчёт.tmp"}},
        {{"*"}, {}},
    };
    for (const auto& c : cases) {
        // Every case packs to the same path, so each run also has to replace the archive of the
        // case before.
        std::vector<std::string> args = {"pack", "--method", "none", folder.source, folder.archive};
        std::string trace;
        for (const std::string& pattern : c.excludes) {
            args.insert(args.end(), {"--exclude", pattern});
            trace += pattern + " ";
        }
        SCOPED_TRACE(trace);
        const RunResult pack = RunQuob(args);
        ASSERT_EQ(pack.exitCode, 0) << pack.err;
        Sizes expected;
        for (const std::string& name : c.stored) {
            expected[name] = folder.Size(name);
        }
        EXPECT_EQ(Listed(folder.archive), expected);
    }
}

// A list names files anywhere; each is stored under its own name.
struct Listing {
    // The four files have 1, 2, 3 and 4 bytes, so a size in the listing tells which one was
    // stored. The names a.txt and A.TXT differ only in letter case and lie in separate folders, so
    // that a file system that ignores case can hold both.
    TempFolder scratch;
    std::string one = scratch.Make("one");
    std::string two = scratch.Make("two");
    std::string archive = scratch / "a.quob";
    Listing() {
        WriteFile(one + "/a.txt", "a");
        WriteFile(one + "/b.tmp", "bb");
        WriteFile(two + "/Отчёт.doc", "ccc");
        WriteFile(two + "/A.TXT", "dddd");
    }
};

TEST(CliPackList, StoresEachListedFileUnderItsOwnName) {
    const Listing listing;
    // The last entry of the second case has no line end and must still count. The NUL bytes are
    // added as characters, because a "\0" literal would append nothing.
    const struct {
        const char* label;
        std::string list;
        std::vector<std::string> options;
    } cases[] = {
        {"lines", listing.one + "/a.txt\n" + listing.two + "/Отчёт.doc\n", {}},
        {"CR LF and blank lines", listing.one + "/a.txt\r\n\r\n" + listing.two + "/Отчёт.doc", {}},
        {"NUL-separated",
         listing.one + "/a.txt" + '\0' + listing.two + "/Отчёт.doc" + '\0',
         {"--null"}},
        {"excluded",
         listing.one + "/a.txt\n" + listing.one + "/b.tmp\n" + listing.two + "/Отчёт.doc\n",
         {"--exclude", "*.tmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(listing.scratch / "list", c.list);
        for (const bool fromStandardInput : {false, true}) {
            std::vector<std::string> args = {
                "pack",
                "--method",
                "none",
                "-T",
                fromStandardInput ? "-" : std::string(listing.scratch / "list"),
                listing.archive};
            // The options come after the archive operand here, so the test also needs the tool to
            // accept them in that place.
            args.insert(args.end(), c.options.begin(), c.options.end());
            const RunResult pack = RunQuob(
                args, fromStandardInput ? std::optional<std::string>(c.list) : std::nullopt);
            ASSERT_EQ(pack.exitCode, 0) << pack.err;
            EXPECT_EQ(Listed(listing.archive), (Sizes{{"a.txt", 1}, {"Отчёт.doc", 3}}));
        }
    }
}

TEST(CliPackList, RefusesTwoEntriesOfOneNameAndMissingFilesNamingEach) {
    const Listing listing;
    WriteFile(listing.archive, "the previous archive");
    WriteFile(listing.scratch / "list", listing.one + "/a.txt\n" +
                                            std::string(listing.scratch / "missing") + "\n" +
                                            listing.two + "/A.TXT\n" + listing.two + "\n");
    const RunResult pack = RunQuob({"pack", "-T", listing.scratch / "list", listing.archive});
    EXPECT_EQ(pack.exitCode, 1);
    // The messages do not simply follow the list. The clash is told where its second file, A.TXT,
    // comes in the list, after the missing one, though its line opens with the path of the first
    // file, a.txt.
    EXPECT_EQ(pack.err, "quob: " + std::string(listing.scratch / "missing") +
                            ": Файл или папка не найдены.\n" + "quob: " + listing.one +
                            "/a.txt: Этот файл и файл «" + listing.two +
                            "/A.TXT» попали бы в архив под одним именем «A.TXT».\n" +
                            "quob: " + listing.two + ": Это папка, а не файл.\n");
    EXPECT_EQ(ReadFile(listing.archive), "the previous archive");
}

}  // namespace
}  // namespace quob::test
