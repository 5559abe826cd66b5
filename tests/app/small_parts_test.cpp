// The command line, the dialog filter, the temporary folder base and the remembered folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <map>
#include <optional>

#include "app/archive_folder_memory.h"
#include "app/command_line.h"
#include "app/person.h"
#include "app/session_bus.h"
#include "base/version.h"
#include "platform/temp_base.h"
#include "tests/support/environment.h"

namespace quob {
namespace {

TEST(ArchiveFolderMemoryTest, RemembersTheArchivesFolderAcrossRunsWhileItExists) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString settings = root.filePath(QStringLiteral("settings.ini"));
    // Just the folder is made. The archive x.quob never exists, so remembering depends on the
    // folder alone.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("a/b")));
    {
        // The inner scope destroys this object before the next one opens the same settings file,
        // as when one run ends before another starts.
        ArchiveFolderMemory memory(settings);
        EXPECT_EQ(memory.LastFolder(), QString());
        memory.Remember(root.filePath(QStringLiteral("a/b/x.quob")));
        EXPECT_EQ(memory.LastFolder(), root.filePath(QStringLiteral("a/b")));
    }
    ArchiveFolderMemory later(settings);
    EXPECT_EQ(later.LastFolder(), root.filePath(QStringLiteral("a/b")));
    // The parent "a" stays, yet the answer becomes empty: no nearby folder is offered instead. The
    // same object notices the removal, so existence is checked when LastFolder is called.
    ASSERT_TRUE(QDir(root.filePath(QStringLiteral("a/b"))).removeRecursively());
    EXPECT_EQ(later.LastFolder(), QString());
}

// A session bus that runs is used; only where none is known is the address one that never
// connects, so that none is launched.
TEST(SessionBusTest, OnlyAMissingBusIsKeptFromBeingLaunched) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no session bus";
#else
    QTemporaryDir runtimeWithBus;
    QTemporaryDir runtimeWithout;
    // "bus" is a plain folder here, not a socket. An entry of that name is enough for the runtime
    // folder to count as having a bus.
    ASSERT_TRUE(QDir(runtimeWithBus.path()).mkdir(QStringLiteral("bus")));
    struct Case {
        const char* label;
        std::optional<std::string> address;
        std::optional<std::string> runtime;
        std::optional<std::string> expected;
    };
    // A given address is kept as it is. With a bus in the runtime folder the address stays unset,
    // which leaves the bus to be found there. Otherwise it becomes "disabled:", and an empty
    // address is treated like a missing one.
    const Case cases[] = {
        {"a bus named", "unix:path=/run/user/1000/bus", std::nullopt,
         "unix:path=/run/user/1000/bus"},
        {"the bus in the runtime folder", std::nullopt, runtimeWithBus.path().toStdString(),
         std::nullopt},
        {"a runtime folder without a bus", std::nullopt, runtimeWithout.path().toStdString(),
         "disabled:"},
        {"nothing at all", std::nullopt, std::nullopt, "disabled:"},
        {"an empty address", "", std::nullopt, "disabled:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Must come before the two Set calls, which change the environment of the whole test
        // process.
        const test::SavedEnvironment saved({"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"});
        test::SavedEnvironment::Set("DBUS_SESSION_BUS_ADDRESS", c.address);
        test::SavedEnvironment::Set("XDG_RUNTIME_DIR", c.runtime);
        KeepASessionBusFromBeingLaunched();
        const char* now = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        // getenv returns null for an unset variable, which becomes nullopt here, so unset and
        // empty are told apart.
        EXPECT_EQ(now != nullptr ? std::optional<std::string>(now) : std::nullopt, c.expected);
    }
#endif
}

TEST(CommandLineTextTest, JoinsArgumentsAfterTheProgramAndTrims) {
    // The program name is dropped, the rest is joined with single spaces and the outer ends are
    // trimmed. "  /home/a/my" and "file.quob " thus become "/home/a/my file.quob", which puts
    // together a path split at its space. Quotation marks are kept.
    const struct {
        QStringList arguments;
        const char* text;
    } cases[] = {
        {{"quob"}, ""},
        {{"quob", "/home/a/x.quob"}, "/home/a/x.quob"},
        {{"quob", "  /home/a/my", "file.quob "}, "/home/a/my file.quob"},
        {{"quob", "\"/home/a/x.quob\""}, "\"/home/a/x.quob\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandLineText(c.arguments), QString::fromUtf8(c.text));
    }
}

TEST(StartRequestTest, OnlyOptionsAloneAreOptionsEverythingElseIsThePath) {
    // One argument that is not a known option turns the whole line into a path, whether it comes
    // before or after an option. Options must match exactly: "--help=yes", " --help" and "--" do
    // not. When both are given, help wins over version, even if it comes second.
    const struct {
        QStringList arguments;
        StartRequest request;
    } cases[] = {
        {{"quob-gui"}, StartRequest::OpenWindow},
        {{"quob-gui", "--help"}, StartRequest::ShowHelp},
        {{"quob-gui", "-h"}, StartRequest::ShowHelp},
        {{"quob-gui", "--version"}, StartRequest::ShowVersion},
        {{"quob-gui", "-v"}, StartRequest::ShowVersion},
        {{"quob-gui", "--version", "--help"}, StartRequest::ShowHelp},
        {{"quob-gui", "--help", "x.quob"}, StartRequest::OpenWindow},
        {{"quob-gui", "x.quob", "--version"}, StartRequest::OpenWindow},
        {{"quob-gui", "--", "--help"}, StartRequest::OpenWindow},
        {{"quob-gui", "--helpme"}, StartRequest::OpenWindow},
        {{"quob-gui", "--help=yes"}, StartRequest::OpenWindow},
        {{"quob-gui", "-x"}, StartRequest::OpenWindow},
        {{"quob-gui", "\"--help\""}, StartRequest::OpenWindow},
        {{"quob-gui", " --help"}, StartRequest::OpenWindow},
    };
    for (const auto& c : cases) {
        // The bar shows in a failure message where one argument ends and the next begins.
        EXPECT_EQ(ReadStartRequest(c.arguments), c.request) << c.arguments.join(u'|').toStdString();
    }
}

TEST(StartRequestTest, VersionNamesProgramVersionAndLicence) {
    const QStringList lines = VersionText().split(u'\n');
    EXPECT_EQ(lines.at(0), QStringLiteral("quob-gui (Quorvane Quob) ") + QLatin1String(kVersion));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("Copyright (C) ")));
    EXPECT_TRUE(VersionText().contains(QStringLiteral("MIT")));
}

TEST(InitialArchivePathTest, NewArchiveInTheHomeFolder) {
    // fromUtf8 reads the bytes of the literal as UTF-8, which the Cyrillic name needs.
    EXPECT_EQ(InitialArchivePath(), QDir::homePath() + QString::fromUtf8("/Новый архив.quob"));
}

TEST(FileDialogNameFiltersTest, TurnsPairsIntoQtFilters) {
    // The input alternates label and pattern, separated by bars. This label already ends with its
    // pattern in parentheses, so none is added.
    EXPECT_EQ(FileDialogNameFilters(QString::fromUtf8("Архивы Quorvane QUOB (*.quob)|*.quob")),
              QStringList{QString::fromUtf8("Архивы Quorvane QUOB (*.quob)")});
    // "*.*" becomes "*", so that names without a dot match too.
    EXPECT_EQ(FileDialogNameFilters(QString::fromUtf8("Любой файлик|*.*")),
              QStringList{QString::fromUtf8("Любой файлик (*)")});
    // Two pairs give two filters in the same order, and semicolons between patterns become spaces.
    // "All (*.*)" still gets " (*)", because its ending differs from the converted pattern "*".
    EXPECT_EQ(FileDialogNameFilters(QStringLiteral("Text|*.txt;*.md|All (*.*)|*.*")),
              (QStringList{QStringLiteral("Text (*.txt *.md)"), QStringLiteral("All (*.*) (*)")}));
}

#ifdef _WIN32
// As Windows programs find it: TMP, then TEMP, then the system's own answer.
TEST(TempFolderBaseTest, TmpThenTempThenTheSystemsFolderNeverARoot) {
    const test::SavedEnvironment restore({"TMP", "TEMP"});
    using V = std::optional<std::string>;
    // A trailing backslash is cut off, and a bare drive root is passed over: with TMP "C:\" and
    // TEMP "C:\b" the result is "C:\b".
    const struct {
        V tmp, temp;
        std::string base;
    } cases[] = {
        {"C:\\a\\tmp", "C:\\b", "C:\\a\\tmp"},
        {"C:\\a\\tmp\\", std::nullopt, "C:\\a\\tmp"},
        {std::nullopt, "C:\\b", "C:\\b"},
        {"C:\\", "C:\\b", "C:\\b"},
    };
    for (const auto& c : cases) {
        test::SavedEnvironment::Set("TMP", c.tmp);
        test::SavedEnvironment::Set("TEMP", c.temp);
        EXPECT_EQ(TempFolderBase(), c.base);
    }
    // With both variables unset the folder depends on the machine, so just its form is checked.
    test::SavedEnvironment::Set("TMP", std::nullopt);
    test::SavedEnvironment::Set("TEMP", std::nullopt);
    const std::string fallback = TempFolderBase();
    EXPECT_FALSE(fallback.empty());
    EXPECT_NE(fallback.back(), '\\');
    // More than two characters rules out "C:", which is what remains of a drive root without its
    // backslash.
    EXPECT_GT(fallback.size(), 2u) << fallback;
}
#else
TEST(TempFolderBaseTest, FirstUsableVariableElseSystemFolderNeverRoot) {
    // Variable names are case-sensitive here, so TMP and tmp are two variables.
    const test::SavedEnvironment restore({"TMP", "tmp", "TMPDIR"});
    using V = std::optional<std::string>;
    // The order is TMP, tmp, TMPDIR. An empty value or "/" is passed over, so TMP "/" with TMPDIR
    // "/c" gives "/c", and a trailing slash is cut off.
    const struct {
        V tmp, lowerTmp, tmpdir;
        V base;  // none: /tmp
    } cases[] = {
        {"/a/tmp", "/b", "/c", "/a/tmp"}, {"/a/tmp/", std::nullopt, std::nullopt, "/a/tmp"},
        {std::nullopt, "/b", "/c", "/b"}, {"", std::nullopt, "/c", "/c"},
        {"/", std::nullopt, "/c", "/c"},  {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        test::SavedEnvironment::Set("TMP", c.tmp);
        test::SavedEnvironment::Set("tmp", c.lowerTmp);
        test::SavedEnvironment::Set("TMPDIR", c.tmpdir);
        EXPECT_EQ(TempFolderBase(), c.base.value_or("/tmp"));
    }
    // "//" is also the root, and cutting its slashes would leave nothing. The result must
    // therefore be neither "/" nor empty.
    test::SavedEnvironment::Set("TMP", "/");
    test::SavedEnvironment::Set("tmp", std::nullopt);
    test::SavedEnvironment::Set("TMPDIR", "//");
    EXPECT_NE(TempFolderBase(), "/");
    EXPECT_FALSE(TempFolderBase().empty());
}
#endif

}  // namespace
}  // namespace quob
