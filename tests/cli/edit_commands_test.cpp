// add, delete and rename through the tool: the window's rules for names (the same messages),
// one rewrite of the archive, the method kept unless --method is given.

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
using Members = std::map<std::string, std::string>;

// name -> content of every member, as unpack -O gives them one by one.
Members MembersOf(const std::string& archive) {
    // A map, so comparing the result with the expected members ignores their order in the archive.
    Members members;
    const RunResult list = RunQuob({"list", archive});
    // ASSERT cannot be used in a function that returns a value, so a failed listing is recorded
    // and the loop takes whatever was printed.
    EXPECT_EQ(list.exitCode, 0) << list.err;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
        // The name is all that follows the first tab. Names are read line by line, so this suits
        // only names without a line break.
        const std::string name = line.substr(line.find('\t') + 1);
        members[name] = RunQuob({"unpack", "-O", archive, name}).out;
    }
    return members;
}

// An archive of notes.txt, "Отчёт.doc" and runs.bin, and files to add beside it.
struct Edited {
    // Must stay the first member, since archive is computed from it.
    TempFolder scratch;
    std::string archive = scratch / "a.quob";
    // Has to hold the same as kOriginal below, from which the expected results are derived.
    Members members = {
        {"notes.txt", "notes\n"}, {"Отчёт.doc", "отчёт"}, {"runs.bin", std::string(4000, 'r')}};
    explicit Edited(const char* method = "rle") {
        scratch.Make("source");
        for (const auto& [name, content] : members) {
            WriteFile(scratch / ("source/" + name), content);
        }
        EXPECT_EQ(RunQuob({"pack", "--method", method, scratch / "source", archive}).exitCode, 0);
        // Made apart from source, and after the pack, so the files to add are never in the archive
        // beforehand.
        scratch.Make("new");
    }
    // Returns the full path, ready to be an argument of the tool. It can be const because only the
    // disk changes.
    std::string NewFile(const std::string& name, const std::string& content) const {
        WriteFile(scratch / ("new/" + name), content);
        return scratch / ("new/" + name);
    }
};

struct EditCase {
    // Also becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* label;
    // Files to make in new/ (name -> content) before the command runs.
    Members files;
    std::vector<std::string> args;  // after the command word and the archive; "new/" is expanded
    int exitCode;
    std::string err;  // what the tool says, with ARCHIVE and NEW standing for the paths
    // Empty means that the archive must stay byte for byte as it was, whatever the exit code. An
    // edit that removes every member therefore cannot be described this way.
    Members expected;
};

// gtest finds this by its name and prints the label for a case, instead of a dump of the object's
// bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.label;
}

// Puts the real paths in place of ARCHIVE and NEW, in arguments and messages alike: "NEW/ok.txt"
// becomes the path of ok.txt in the folder new.
std::string Expanded(std::string text, const Edited& edited) {
    for (const auto& [mark, value] :
         {std::pair<std::string, std::string>{"ARCHIVE", edited.archive},
          {"NEW", edited.scratch / "new"}}) {
        // Each search starts again from the beginning, so the loop ends only if a path does not
        // contain the mark it replaces. The marks are in capitals, and the search minds the case.
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
            text.replace(at, mark.size(), value);
        }
    }
    return text;
}

class EditTest : public testing::TestWithParam<EditCase> {};

TEST_P(EditTest, FollowsTheWindowsRulesInOneRewrite) {
    const EditCase& c = GetParam();
    const Edited edited;
    // Read before the command runs, as the reference for edits that must not write.
    const std::string before = ReadFile(edited.archive);
    for (const auto& [name, content] : c.files) {
        edited.NewFile(name, content);
    }
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
        args.push_back(Expanded(arg, edited));
    }
    // The archive goes right behind the command word, so {"add", "NEW/new.txt"} runs as add,
    // archive, file. Every case must have at least the command word.
    args.insert(args.begin() + 1, edited.archive);
    const RunResult run = RunQuob(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.err, Expanded(c.err, edited));
    EXPECT_EQ(run.out, "");
    if (c.expected.empty()) {
        EXPECT_EQ(ReadFile(edited.archive), before) << "a refused edit wrote the archive";
    } else {
        EXPECT_EQ(MembersOf(edited.archive), c.expected);
        // The byte after the five letters of the signature is the method, and 1 is the rle that
        // Edited packs with. No case passes --method, so it has to stay.
        EXPECT_EQ(ReadFile(edited.archive).at(5), '\x01') << "the method changed";
    }
    // Holds for a refused edit as well as for a finished one: neither may leave a temporary file
    // beside the archive.
    EXPECT_EQ(TemporariesIn(edited.scratch.Path()), std::vector<std::string>{});
}

const Members kOriginal = {
    {"notes.txt", "notes\n"}, {"Отчёт.doc", "отчёт"}, {"runs.bin", std::string(4000, 'r')}};

// Takes the map by value, so kOriginal stays as it is and calls can be nested. A name already
// there gets the new content, any other is added.
Members With(Members members, const std::string& name, const std::string& content) {
    members[name] = content;
    return members;
}

// The name must match exactly, case included: erasing one that is not there changes nothing.
Members Without(Members members, const std::string& name) {
    members.erase(name);
    return members;
}

// An added file replaces a member whose name differs only in case, and the member keeps its listed
// spelling. One bad file stops the whole add, yet each bad file gets its own line. delete is
// different: it removes what it finds and still exits with 1 for a missing name. Renaming a member
// to its own name exits with 0 and, as the empty expected map demands, leaves the archive
// untouched.
INSTANTIATE_TEST_SUITE_P(
    Cli, EditTest,
    testing::Values(
        EditCase{"AddNew",
                 {{"new.txt", "new"}},
                 {"add", "NEW/new.txt"},
                 0,
                 "",
                 With(kOriginal, "new.txt", "new")},
        EditCase{"AddReplacesAListedNameWhateverItsCase",
                 {{"NOTES.TXT", "replaced"}, {"отчёт.DOC", "другой"}},
                 {"add", "NEW/NOTES.TXT", "NEW/отчёт.DOC"},
                 0,
                 "",
                 With(With(kOriginal, "notes.txt", "replaced"), "Отчёт.doc", "другой")},
        EditCase{
            "AddRefusesEveryBadFileAndWritesNothing",
            {{".hidden", "h"}, {"日本.txt", "j"}, {"ok.txt", "ok"}, {"OK.TXT", "ok too"}},
            {"add", "NEW/.hidden", "NEW/日本.txt", "NEW/missing", "NEW/ok.txt", "NEW/OK.TXT",
             "NEW"},
            1,
            "quob: NEW/.hidden: Имя файла «.hidden» начинается с точки: такой файл скрыт и "
            "не попадёт в архив. Архив не сохранён.\n"
            "quob: NEW/日本.txt: Имя файла «日本.txt» недопустимо в архиве: в нём есть символы, "
            "которых нет в кодировке Windows-1251. Архив не сохранён.\n"
            "quob: NEW/missing: Файл или папка не найдены.\n"
            "quob: NEW/ok.txt: Этот файл и файл «NEW/OK.TXT» попали бы в архив под одним "
            "именем «OK.TXT».\n"
            "quob: NEW: Это папка, а не файл.\n",
            {}},
        EditCase{"AddRefusesTheArchiveItself",
                 {},
                 {"add", "ARCHIVE"},
                 1,
                 "quob: ARCHIVE: Это сам архив: в себя он не добавляется.\n",
                 {}},
        EditCase{"DeleteWhateverTheCase",
                 {},
                 {"delete", "NOTES.txt", "отчёт.doc"},
                 0,
                 "",
                 Without(Without(kOriginal, "notes.txt"), "Отчёт.doc")},
        EditCase{"DeleteNamesWhatIsMissingAfterDeletingTheRest",
                 {},
                 {"delete", "nope", "runs.bin"},
                 1,
                 "quob: ARCHIVE: Файла «nope» нет в архиве.\n",
                 Without(kOriginal, "runs.bin")},
        EditCase{"DeleteOfNothingThereWritesNothing",
                 {},
                 {"delete", "nope"},
                 1,
                 "quob: ARCHIVE: Файла «nope» нет в архиве.\n",
                 {}},
        EditCase{"RenameKeepsTheContent",
                 {},
                 {"rename", "NOTES.TXT", "записки.txt"},
                 0,
                 "",
                 With(Without(kOriginal, "notes.txt"), "записки.txt", "notes\n")},
        EditCase{"RenameMayChangeOnlyTheCase",
                 {},
                 {"rename", "runs.bin", "RUNS.BIN"},
                 0,
                 "",
                 With(Without(kOriginal, "runs.bin"), "RUNS.BIN", std::string(4000, 'r'))},
        EditCase{"RenameToANameTakenWhateverItsCase",
                 {},
                 {"rename", "notes.txt", "ОТЧЁТ.DOC"},
                 1,
                 "quob: ARCHIVE: Файл «ОТЧЁТ.DOC» уже есть в архиве: выберите другое имя.\n",
                 {}},
        EditCase{"RenameToAnUnstorableName",
                 {},
                 {"rename", "notes.txt", "a:b"},
                 1,
                 "quob: ARCHIVE: Имя файла «a:b» недопустимо в архиве: в нём есть знак «:».\n",
                 {}},
        EditCase{"RenameToAHiddenName",
                 {},
                 {"rename", "notes.txt", ".notes"},
                 1,
                 "quob: ARCHIVE: Имя файла «.notes» начинается с точки: такой файл скрыт и не "
                 "попадёт в архив.\n",
                 {}},
        EditCase{"RenameOfAMissingMember",
                 {},
                 {"rename", "nope", "x"},
                 1,
                 "quob: ARCHIVE: Файла «nope» нет в архиве.\n",
                 {}},
        EditCase{"RenameToItselfDoesNothing", {}, {"rename", "notes.txt", "notes.txt"}, 0, "", {}}),
    [](const testing::TestParamInfo<EditCase>& param) { return param.param.label; });

TEST(CliEdit, AddCreatesAMissingArchiveUnderTheMethodAsked) {
    TempFolder scratch;
    WriteFile(scratch / "one.txt", "one");
    // An empty method stands for leaving the option out, which must give the code 1, the same as
    // rle.
    for (const auto& [method, code] : {std::pair{"", '\x01'}, {"none", '\x00'}}) {
        SCOPED_TRACE(method);
        // The method is part of the name, new.quob and then newnone.quob, so the archive is
        // missing at the start of both rounds.
        const std::string archive = scratch / (std::string("new") + method + ".quob");
        std::vector<std::string> args = {"add", archive, scratch / "one.txt"};
        if (*method != '\0') {
            args.insert(args.end(), {"--method", method});
        }
        ASSERT_EQ(RunQuob(args).exitCode, 0);
        EXPECT_EQ(ReadFile(archive).at(5), code);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(MembersOf(archive), (Members{{"one.txt", "one"}}));
    }
}

// A member kept by an edit is copied as it is stored: an edit that changes only the catalog
// leaves every member's stored bytes as they were.
TEST(CliEdit, KeptMembersAreCopiedAsTheyAreStored) {
    const Edited edited;
    const RunResult before = RunQuob({"list", edited.archive});
    // Renamed there and back, so the names are the same again and the two listings can be compared
    // whole: stored sizes, names and order. Each rename is an edit of its own.
    ASSERT_EQ(RunQuob({"rename", edited.archive, "notes.txt", "zz.txt"}).exitCode, 0);
    ASSERT_EQ(RunQuob({"rename", edited.archive, "zz.txt", "notes.txt"}).exitCode, 0);
    EXPECT_EQ(RunQuob({"list", edited.archive}).out, before.out);
}

// --method writes every member anew under the method asked: decoded first, and a member that is
// no consistent stream taken as it is stored, as unpack gives it.
TEST(CliEdit, MethodGivenRecodesEveryMember) {
    TempFolder scratch;
    // "bad" has the three bytes "ABC", which are no consistent stream; "good" has the next three,
    // 00 00 "x", which decode to "x". The literal is split where a letter after a hex escape would
    // be read as part of it.
    const std::string archive = scratch / "a.quob";
    WriteFile(archive,
              "QUOB1\x01\x01"
              "bad?1?4\x02"
              "good?4?7\x02\x01"
              "ABC"
              "\x00\x00x"s);
    const Members content = {{"bad", "ABC"}, {"good", "x"}};
    // The premise of the test: before any edit, unpack already gives "bad" as it is stored.
    ASSERT_EQ(MembersOf(archive), content);
    // The rounds build on each other: the first turns the rle archive into none, the second turns
    // that result back into rle. The file c is added in the first and replaced in the second, so
    // the expected members are the same.
    for (const char* method : {"none", "rle"}) {
        SCOPED_TRACE(method);
        WriteFile(scratch / "c", "c");
        const RunResult add = RunQuob({"add", "--method", method, archive, scratch / "c"});
        ASSERT_EQ(add.exitCode, 0) << add.err;
        EXPECT_EQ(ReadFile(archive).at(5), std::string(method) == "none" ? '\x00' : '\x01');
        EXPECT_EQ(MembersOf(archive), With(content, "c", "c"));
        // After the second round the archive is rle again, and now "bad" too has to be stored as a
        // proper stream.
        EXPECT_EQ(RunQuob({"test", archive}).exitCode, 0);
    }
}

}  // namespace
}  // namespace quob::test
