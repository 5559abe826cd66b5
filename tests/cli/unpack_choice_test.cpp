// unpack of the members named, into a folder or with -O to standard output.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/cli_runner.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace quob::test {
namespace {

using Files = std::map<std::string, std::string>;

// An archive of three members, in catalog order notes.txt, runs.bin, Отчёт.doc.
struct Archive {
    // scratch has to be declared before path, which is built from it. The map sorts names by their
    // bytes, which is also the catalog order: n, r, then the Cyrillic letter.
    TempFolder scratch;
    std::string path = scratch / "a.quob";
    Files members = {
        {"notes.txt", "notes\n"}, {"runs.bin", std::string(3000, 'r')}, {"Отчёт.doc", "отчёт"}};
    Archive() {
        scratch.Make("source");
        for (const auto& [name, content] : members) {
            WriteFile(scratch / ("source/" + name), content);
        }
        EXPECT_EQ(RunQuob({"pack", scratch / "source", path}).exitCode, 0);
    }
};

struct ChoiceCase {
    const char* label;
    std::vector<std::string> names;
    // The order matters only for standard output, where contents are joined; the folder test puts
    // them in a map.
    std::vector<std::string> extracted;  // in archive order
    std::string err;                     // with ARCHIVE for the archive's path
};

// GoogleTest finds this through the argument's namespace and prints the label instead of the
// object's raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.label;
}

// No names means all members. "Named" asks in reverse to show that archive order wins, and
// "OneNameTwice" spells one member two ways and gets it once. Names not found are reported in the
// order given, after the others are extracted.
const ChoiceCase kChoices[] = {
    {"All", {}, {"notes.txt", "runs.bin", "Отчёт.doc"}, ""},
    {"Named", {"runs.bin", "notes.txt"}, {"notes.txt", "runs.bin"}, ""},
    {"LetterCaseAside", {"NOTES.TXT", "отчёт.DOC"}, {"notes.txt", "Отчёт.doc"}, ""},
    {"OneNameTwice", {"notes.txt", "Notes.txt"}, {"notes.txt"}, ""},
    {"MissingNamedAfterTheRest",
     {"nope", "Отчёт.doc", "also nope"},
     {"Отчёт.doc"},
     "quob: ARCHIVE: Файла «nope» нет в архиве.\nquob: ARCHIVE: Файла «also nope» нет в "
     "архиве.\n"},
    {"NothingThere", {"nope"}, {}, "quob: ARCHIVE: Файла «nope» нет в архиве.\n"},
};

std::string Expanded(const std::string& text, const std::string& archive) {
    std::string expanded = text;
    // The search starts from the beginning each time, so the path put in must not itself contain
    // the word ARCHIVE, or the loop would not end. The 7 below is the length of that word.
    for (std::size_t at; (at = expanded.find("ARCHIVE")) != std::string::npos;) {
        expanded.replace(at, 7, archive);
    }
    return expanded;
}

class UnpackChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(UnpackChoiceTest, IntoAFolderOnlyTheNamedMembers) {
    const ChoiceCase& c = GetParam();
    const Archive archive;
    const std::string dest = archive.scratch / "dest";
    std::vector<std::string> args = {"unpack", archive.path, dest};
    args.insert(args.end(), c.names.begin(), c.names.end());
    const RunResult run = RunQuob(args);
    // One missing name is enough for status 1, even when the other members were extracted.
    EXPECT_EQ(run.exitCode, c.err.empty() ? 0 : 1);
    EXPECT_EQ(run.err, Expanded(c.err, archive.path));
    Files expected;
    for (const std::string& name : c.extracted) {
        // at throws for a name that is not in the archive, so a misspelt entry in the table cannot
        // pass unnoticed.
        expected[name] = archive.members.at(name);
    }
    if (expected.empty()) {
        // The test never creates dest, so a folder found here was made by the tool although it had
        // nothing to put in it.
        EXPECT_FALSE(Exists(dest)) << "a folder made for nothing";
    } else {
        EXPECT_EQ(FolderContents(dest), expected);
    }
}

TEST_P(UnpackChoiceTest, ToStandardOutputInArchiveOrder) {
    const ChoiceCase& c = GetParam();
    const Archive archive;
    for (const char* option : {"-O", "--to-stdout"}) {
        SCOPED_TRACE(option);
        std::vector<std::string> args = {"unpack", option, archive.path};
        args.insert(args.end(), c.names.begin(), c.names.end());
        const RunResult run = RunQuob(args);
        EXPECT_EQ(run.exitCode, c.err.empty() ? 0 : 1);
        EXPECT_EQ(run.err, Expanded(c.err, archive.path));
        std::string expected;
        for (const std::string& name : c.extracted) {
            // Contents follow each other with no heading or separator: for "Named" that is
            // "notes\n" and then 3000 letters r.
            expected += archive.members.at(name);
        }
        EXPECT_EQ(run.out, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, UnpackChoiceTest, testing::ValuesIn(kChoices),
                         [](const testing::TestParamInfo<ChoiceCase>& param) {
                             // The label becomes part of the test's name, so it must be unique and
                             // made of letters, digits and underscores only.
                             return param.param.label;
                         });

TEST(CliUnpackToStdout, ReadsTheArchiveFromStandardInputAndNamesMembersOnStderr) {
    const Archive archive;
    const RunResult run =
        RunQuob({"unpack", "-v", "-O", "-", "notes.txt", "runs.bin"}, ReadFile(archive.path));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, archive.members.at("notes.txt") + archive.members.at("runs.bin"));
    // With -O standard output carries the contents, so the names asked for by -v have to go to
    // standard error to keep the two apart.
    EXPECT_EQ(run.err, "notes.txt\nruns.bin\n");
}

TEST(CliUnpackToStdout, ABadArchiveWritesNothing) {
    TempFolder scratch;
    // The second member's bytes run past the end of the file: not even the first may be written.
    WriteFile(scratch / "a.quob", std::string("QUOB1\x00\x01"
                                              "a?1?3\x02"
                                              "b?3?9\x02\x01"
                                              "abcd"));
    const RunResult run = RunQuob({"unpack", "-O", scratch / "a.quob"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace quob::test
