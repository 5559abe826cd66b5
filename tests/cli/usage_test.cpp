/*
 * Runs the built tool with wrong and right command lines and checks the exit status and which
 * stream the text goes to. Each wrong line in the table must end with status 2, an explanation on
 * standard error and nothing on standard output. The other tests cover the version text, the
 * general help and the help of single commands, including its width. The last one draws the border
 * between status 2, a command line not understood, and status 1, a command that was understood but
 * failed.
 */
#include <gtest/gtest.h>

#include "base/version.h"
#include "tests/support/cli_runner.h"

namespace quob::test {
namespace {

struct UsageCase {
    const char* label;
    std::vector<std::string> args;
};

// Makes a failure report show the label rather than a dump of the struct.
void PrintTo(const UsageCase& usage, std::ostream* os) {
    *os << usage.label;
}

class UsageErrorTest : public testing::TestWithParam<UsageCase> {};

// The archives and folders named in the cases are not created here, so the command line has to be
// judged before any file is opened: a missing file would give status 1 instead of 2. The wording
// of the message is left open.
TEST_P(UsageErrorTest, ExitsWithTwoAndExplainsOnStderr) {
    const RunResult result = RunQuob(GetParam().args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.out.empty());
    EXPECT_FALSE(result.err.empty());
}

// Some cases are wrong only as a combination. In "-qv" both letters are valid but exclude each
// other, while in "-kx" the k is valid and the x unknown. With -T the archive is the only operand,
// so "folder" is one too many in FilesFromAndFolder. A new case needs a label that is unique and
// fit for a test name.
INSTANTIATE_TEST_SUITE_P(
    Cli, UsageErrorTest,
    testing::Values(
        UsageCase{"NoArguments", {}}, UsageCase{"UnknownCommand", {"frob", "a"}},
        UsageCase{"UnknownOption", {"list", "a.quob", "--fast"}},
        UsageCase{"PackMissingArchive", {"pack", "folder"}},
        UsageCase{"PackSurplusOperand", {"pack", "folder", "a.quob", "extra"}},
        UsageCase{"MethodWithoutValue", {"pack", "folder", "a.quob", "--method"}},
        UsageCase{"UnknownMethod", {"pack", "folder", "a.quob", "--method", "zip"}},
        UsageCase{"MethodOnList", {"list", "a.quob", "--method=none"}},
        UsageCase{"KeepOnPack", {"pack", "folder", "a.quob", "-k"}},
        UsageCase{"LongOnUnpack", {"unpack", "a.quob", "dest", "--long"}},
        UsageCase{"QuietAndVerbose", {"pack", "folder", "a.quob", "-qv"}},
        UsageCase{"UnknownInBundle", {"unpack", "a.quob", "dest", "-kx"}},
        UsageCase{"ValueOnFlag", {"unpack", "a.quob", "dest", "--quiet=yes"}},
        UsageCase{"UnpackMissingDest", {"unpack", "a.quob"}},
        UsageCase{"ListTwoArchives", {"list", "a.quob", "b.quob"}},
        UsageCase{"TestNoArchive", {"test"}}, UsageCase{"RleAlone", {"rle"}},
        UsageCase{"RleUnknownDirection", {"rle", "squash", "-", "-"}},
        UsageCase{"RleMissingOutput", {"rle", "encode", "-"}},
        UsageCase{"DashAsUnpackFolder", {"unpack", "a.quob", "-"}},
        UsageCase{"KeepAndSkipOldFiles", {"unpack", "-k", "--skip-old-files", "a.quob", "dest"}},
        UsageCase{"KeepWithToStdout", {"unpack", "-k", "-O", "a.quob"}},
        UsageCase{"ToStdoutWithoutArchive", {"unpack", "-O"}},
        UsageCase{"AddWithoutFile", {"add", "a.quob"}},
        UsageCase{"AddToDash", {"add", "-", "file"}},
        UsageCase{"RenameInDash", {"rename", "-", "old", "new"}},
        UsageCase{"DeleteWithoutName", {"delete", "a.quob"}},
        UsageCase{"RenameWithoutNewName", {"rename", "a.quob", "old"}},
        UsageCase{"LongOnAdd", {"add", "-l", "a.quob", "f"}},
        UsageCase{"FilesFromWithoutValue", {"pack", "a.quob", "-T"}},
        UsageCase{"FilesFromAndFolder", {"pack", "-T", "list", "folder", "a.quob"}},
        UsageCase{"NullWithoutFilesFrom", {"pack", "--null", "folder", "a.quob"}},
        UsageCase{"ExcludeWithoutValue", {"pack", "folder", "a.quob", "--exclude"}},
        UsageCase{"SkipUnstorableOnUnpack", {"unpack", "--skip-unstorable", "a.quob", "dest"}}),
    [](const testing::TestParamInfo<UsageCase>& param) { return param.param.label; });

TEST(CliInfo, VersionAndHelp) {
    const RunResult version = RunQuob({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Only the first line is compared in full. The number comes from kVersion, so a new version
    // needs no change here.
    EXPECT_EQ(version.out.substr(0, version.out.find('\n')),
              "quob (Quorvane Quob) " + std::string(kVersion));
    EXPECT_NE(version.out.find("\nCopyright (C) "), std::string::npos);
    EXPECT_NE(version.out.find("MIT"), std::string::npos);

    const RunResult help = RunQuob({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The last entry is the hint that sends the reader to the help of a single command;
    // EachCommandHasItsOwnHelp relies on it to tell the general help from the others.
    for (const char* word : {"pack", "unpack", "list", "test", "rle encode", "rle decode",
                             "--method none|rle", "--version", "quob КОМАНДА --help"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
}

TEST(CliInfo, EachCommandHasItsOwnHelp) {
    // The help option is tried after the command, before it and after an operand, and has to win
    // in each place: "unpack x.quob -h" lacks a folder and would otherwise be a usage error. Each
    // list of words needs at least one entry, since the first serves as the label of a failure.
    const struct {
        std::vector<std::string> args;
        std::vector<const char*> words;
    } cases[] = {
        {{"pack", "--help"},
         {"quob pack [параметры] ПАПКА АРХИВ", "--method", "--quiet", "--verbose"}},
        {{"unpack", "x.quob", "-h"}, {"quob unpack [параметры] АРХИВ ПАПКА", "--keep-old-files"}},
        {{"--help", "list"}, {"quob list [-l] АРХИВ", "--long"}},
        {{"test", "--help"}, {"quob test АРХИВ"}},
        {{"rle", "decode", "--help"}, {"quob rle encode ВХОД ВЫХОД", "quob rle decode"}},
        {{"rle", "--help"}, {"quob rle encode ВХОД ВЫХОД", "quob rle decode"}},
        {{"unpack", "--help"}, {"quob unpack -O", "--to-stdout", "--skip-old-files"}},
        {{"pack", "--help"}, {"--files-from", "--null", "--exclude", "--skip-unstorable"}},
        {{"add", "--help"}, {"quob add [параметры] АРХИВ ФАЙЛ...", "--method"}},
        {{"delete", "--help"}, {"quob delete [параметры] АРХИВ ИМЯ...", "--method"}},
        {{"rename", "--help"}, {"quob rename [параметры] АРХИВ СТАРОЕ НОВОЕ", "--method"}},
    };
    for (const auto& c : cases) {
        const RunResult help = RunQuob(c.args);
        EXPECT_EQ(help.exitCode, 0);
        // Only the general help has this hint, so finding it here would mean that the command was
        // overlooked.
        EXPECT_EQ(help.out.find("quob КОМАНДА --help"), std::string::npos) << c.words.front();
        for (const char* word : c.words) {
            EXPECT_NE(help.out.find(word), std::string::npos) << word;
        }
    }
}

// Every help fits a terminal of 80 columns (a column per character, not per byte).
TEST(CliInfo, EveryHelpFitsEightyColumns) {
    // The empty string stands for the general help, which is asked for with no command before
    // --help.
    for (const char* command :
         {"", "pack", "unpack", "list", "test", "add", "delete", "rename", "rle"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {"--help"};
        if (*command != '\0') {
            args.insert(args.begin(), command);
        }
        const RunResult help = RunQuob(args);
        ASSERT_EQ(help.exitCode, 0);
        // Reset at each line end, so it holds the width of the current line only.
        std::size_t columns = 0;
        for (const char c : help.out) {
            if (c == '\n') {
                columns = 0;
            } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++columns > 80) {
                ADD_FAILURE() << "a line is wider than 80 columns";
                // Stops at the first wide line, so a help text gives one failure and not one for
                // each character past the edge. The loop over the commands goes on.
                break;
            }
        }
    }
}

TEST(CliInfo, DoubleDashMakesDashedNamesOperands) {
    // Without "--" this would be an unknown option; with it, it is a (missing) archive: exit 1.
    const RunResult result = RunQuob({"list", "--", "--not-an-option"});
    // Status 2 here would mean that the name was still read as an option.
    EXPECT_EQ(result.exitCode, 1);
}

}  // namespace
}  // namespace quob::test
