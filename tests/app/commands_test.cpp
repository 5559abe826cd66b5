/*
 * Drives the main window's commands as a person would, with scripted answers in place of dialogs,
 * and checks the list, the work folder, the archives on disk and the messages. Helpers queue an
 * answer on the fake person before they click, because the command asks while it runs. Content
 * goes from the sources folder through an add into the work folder, then through a save into an
 * archive or an extract into a folder; an open brings it back in a new work folder. Tests of
 * refused or failed commands compare a Snapshot taken before the command with one taken after it.
 */
#include <sys/stat.h>

#include <QLockFile>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "app/main_commands.h"
#include "app/shell_objects.h"
#include "app/startup.h"
#include "base/error.h"
#include "messages/ui_texts.h"
#include "platform/files.h"
#include "tests/support/environment.h"
#include "tests/support/fake_person.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_fixture.h"
#include "tests/support/qt_text.h"

namespace quob {
namespace {

QUrl UrlOf(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

using namespace std::string_literals;

using test::EntryNames;
using test::Exists;
using test::FakePerson;
using test::FileFixture;
using test::MakeFolder;
using test::ModeOf;
using test::Names;
using test::ReadFile;
using test::RunningAsRoot;
using test::Utf8;
using test::WriteFile;

// Everything a failed command must leave as it was.
struct Snapshot {
    // The names in list order, so a changed order counts as a difference too.
    QStringList members;
    // Helpers such as Rename move the selection themselves, so tests that use them select this
    // position again before they compare.
    int selected;
    // The path counts as well as the content: a failed open that had swapped in an identical
    // folder would still show up as a difference.
    std::string workFolder;
    // Maps an entry's name in the work folder to its content, or to "<folder>" for a folder. Stray
    // files that the list does not show are therefore compared too.
    std::map<std::string, std::string> workFiles;
    // Compares the four fields one by one; EXPECT_EQ on two snapshots relies on it.
    bool operator==(const Snapshot&) const = default;
};

// One window over a scripted person and real folders below the fixture's root. The member
// commands_ acts on state_ and person_, so a test sets those up first and reads the outcome from
// them afterwards.
class CommandsTest : public FileFixture {
  protected:
    // The archive path is put in the box but no file is made there, so a test starts with a path
    // that names nothing and extract stays off until a save. Form_Load comes last because it makes
    // the work folder under base_, which must exist by then.
    void SetUp() override {
        base_ = MakeFolder(At("temp"));
        sources_ = MakeFolder(At("sources"));
        archive_ = At("archive.quob");
        state_.SetPathText(QString::fromStdString(archive_));
        commands_ = std::make_unique<MainWindowCommands>(state_, person_, base_);
        commands_->Form_Load(QString());
    }
    // An answer still queued at the end means that a dialog or question the test expected never
    // came up. Tests therefore queue an answer just where one will be asked for, and this check
    // covers the "it asks" half of each of them.
    void TearDown() override {
        EXPECT_TRUE(person_.fileAnswers.empty() && person_.inputAnswers.empty() &&
                    person_.questionAnswers.empty());
    }

    // Asked for anew at each call, because an open replaces the work folder; a test that needs the
    // old path has to copy it beforehand.
    std::string Work() const { return commands_->WorkFolder(); }
    std::string WorkFile(const std::string& name) const { return ReadFile(Work() + "/" + name); }

    // Goes the whole way of an add: writes the source file, queues it as the file dialog's answer,
    // then clicks command 1. A second call with the same name overwrites the source, which is how
    // tests offer new content under a listed name. It checks nothing itself, so it also serves for
    // adds that must fail.
    void Add(const std::string& name, const std::string& content) {
        const std::string path = sources_ + "/" + name;
        WriteFile(path, content);
        person_.WillChooseFile(path);
        commands_->cmd_Click(1);
    }

    // Answers the rename box for the entry at position.
    void Rename(int position, const char* newName) {
        // An ASSERT in a helper ends the helper and not the test; with a bad position no answer is
        // queued and no click follows, and the test runs on with a recorded failure.
        ASSERT_TRUE(state_.Select(position));
        person_.WillAnswer(Utf8(newName));
        commands_->cmd_Click(4);
    }

    void Save() { commands_->cmd_Click(5); }

    // Opens path, dropping unsaved edits when asked.
    void OpenPath(const std::string& path) {
        // The question about unsaved edits comes up just when there are edits and the path names a
        // regular file. The answer is queued under the same condition, since a spare one would
        // fail TearDown: opening a folder or a missing path queues nothing.
        state_.SetPathText(QString::fromStdString(path));
        if (commands_->HasUnsavedChanges() && std::filesystem::is_regular_file(path)) {
            person_.WillAnswerQuestion(Answer::No);
        }
        commands_->QuobOpen();
    }

    // Reads the state directly and clicks nothing, so taking a snapshot does not disturb what it
    // records.
    Snapshot Take() const {
        Snapshot snapshot{state_.Members(), state_.Selected(), Work(), {}};
        for (const std::string& name : EntryNames(Work())) {
            const std::string path = Work() + "/" + name;
            // A folder cannot be read as a file, so a marker stands in for its content; one test
            // puts a folder named b.txt in the work folder and needs it to survive comparison.
            snapshot.workFiles[name] =
                std::filesystem::is_directory(path) ? "<folder>" : ReadFile(path);
        }
        return snapshot;
    }

    // Gives the buttons' flags in command order: 0 choose, 1 add, 2 delete, 3 open, 4 rename, 5
    // save, 6 extract. The expected vectors in the tests read in that order, so {true, true,
    // false, ...} means choose and add are on.
    std::vector<bool> Enabled() const {
        std::vector<bool> flags;
        for (int i = 0; i < kCommandCount; ++i) {
            flags.push_back(state_.CommandEnabled(i));
        }
        return flags;
    }

    // The one message shown since the last call; it must carry the stop icon.
    QString OnlyStopMessage() {
        // Taking the messages also empties the store, so a later call counts just what came after
        // this one, and a later check for no messages is not upset by this one.
        const auto messages = person_.TakeMessages();
        EXPECT_EQ(messages.size(), 1u);
        // EXPECT does not stop the function, so with no message the index below would be out of
        // range; the empty text returned here then fails the caller's check as well.
        if (messages.size() != 1) {
            return {};
        }
        EXPECT_EQ(messages[0].icon, MessageIcon::Stop) << messages[0].text.toStdString();
        return messages[0].text;
    }

    std::string base_, sources_, archive_;
    // Declared before commands_, as person_ is, so that both outlive it: members are destroyed in
    // reverse order, and the commands work on these two objects.
    MainWindowState state_{QString()};
    FakePerson person_;
    std::unique_ptr<MainWindowCommands> commands_;
};

// --- start and end -------------------------------------------------------------------------

TEST_F(CommandsTest, LoadMakesLockedPrivateWorkFolderAndOnlyChooseAndAddEnabled) {
    ASSERT_FALSE(Work().empty());
    // A reverse search limited to position 0 is a test for "starts with"; the rest of the folder's
    // name is left open because it differs from one window to the next.
    EXPECT_EQ(Work().rfind(JoinPath(base_, "QUOB05TEMPLY"), 0), 0u);
#ifndef _WIN32
    EXPECT_EQ(ModeOf(Work()), 0700u);  // Windows keeps a user's temporary folder to that user
#endif
    EXPECT_TRUE(EntryNames(Work()).empty());
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, false, false, false, false, false}));
    // Method 1 is the one switched on when nobody has chosen, so a save without a click on either
    // option writes method byte 1.
    EXPECT_FALSE(state_.ComprCheck(0));
    EXPECT_TRUE(state_.ComprCheck(1));
    EXPECT_TRUE(person_.messages.empty());
}

TEST_F(CommandsTest, UnloadRemovesWorkFolderWithContentAndLock) {
    Add("a.txt", "a");
    const std::string work = Work();
    commands_->Form_Unload();
    // The window lets go of its folder at once and reports an empty path, while the removal itself
    // may take longer; hence the wait before the disk is looked at.
    EXPECT_EQ(commands_->WorkFolder(), "");
    commands_->WaitForRetiredWorkFolders();
    EXPECT_FALSE(Exists(work));
    // An empty base folder shows that the lock went too, since it lies beside the work folder and
    // not in it.
    EXPECT_TRUE(EntryNames(base_).empty());
    EXPECT_EQ(commands_->WorkFolder(), "");
}

TEST_F(CommandsTest, SecondInstanceGetsItsOwnFolderAndStartUpKeepsTheFirst) {
    const std::string first = Work();
    WriteFile(first + "/a.txt", "a");
    // Has the prefix of a work folder but no lock beside it, which marks it as left behind; the
    // first window's folder still has its lock.
    const std::string leftover = MakeFolder(base_ + "/QUOB05TEMPLY11317,5");

    bool shown = false;
    {
        const test::SavedEnvironment saved({"TMP"});
        // Main is given nothing but a callback, so the environment is what points its cleaning at
        // the fixture's base folder instead of the real temporary folder.
        test::SavedEnvironment::Set("TMP", base_);
        Main([&] { shown = true; });
    }

    EXPECT_TRUE(shown);
    // Two folders with the same prefix meet opposite fates here: the one without a lock is
    // removed, the one in use keeps its file.
    EXPECT_FALSE(Exists(leftover));
    EXPECT_EQ(ReadFile(first + "/a.txt"), "a");

    // The braces matter: with QString() in their place the line would declare a function and not a
    // variable.
    MainWindowState secondState(QString{});
    FakePerson secondPerson;
    MainWindowCommands second(secondState, secondPerson, base_);
    second.Form_Load(QString());
    EXPECT_NE(second.WorkFolder(), first);
    EXPECT_TRUE(Exists(second.WorkFolder()));
}

TEST_F(CommandsTest, WithoutWorkFolderTheWindowOpensAndCommandsSaySo) {
    MainWindowState state(QString::fromStdString(archive_));
    FakePerson person;
    // The base folder does not exist, so no work folder can be made in it. Form_Load must survive
    // that quietly; the trouble is told when a command needs the folder.
    MainWindowCommands commands(state, person, At("no-such-temp"));
    commands.Form_Load(QString());
    EXPECT_EQ(commands.WorkFolder(), "");
    EXPECT_TRUE(person.messages.empty());

    WriteFile(sources_ + "/a.txt", "a");
    person.WillChooseFile(sources_ + "/a.txt");
    commands.cmd_Click(1);
    // An ASSERT, because the next line indexes the first message.
    ASSERT_EQ(person.messages.size(), 1u);
    EXPECT_TRUE(person.messages[0].text.contains(Utf8("Рабочая папка не создана")));
    EXPECT_TRUE(state.Members().isEmpty());
    // With an empty work folder, joining by hand gives "/a.txt", a file in the root of the disk;
    // the add has to stop before it copies there. The content is compared too, so that a file of
    // that name which was there before does not fail the test.
    EXPECT_FALSE(Exists("/a.txt") && ReadFile("/a.txt") == "a");
}

// --- the window's own routines ----------------------------------------------------------

TEST_F(CommandsTest, ComprClickLeavesExactlyTheClickedOneOn) {
    const struct {
        int index;
        bool none, rle;
    } clicks[] = {{0, true, false}, {0, true, false}, {1, false, true}, {1, false, true}};
    // Each option is clicked twice in a row, because a click on the one already on must leave it
    // on and not toggle it off.
    for (const auto& click : clicks) {
        commands_->compr_Click(click.index);
        EXPECT_EQ(state_.ComprCheck(0), click.none);
        EXPECT_EQ(state_.ComprCheck(1), click.rle);
    }
    // Index 2 names neither option. The call throws, and the line after it pins what that leaves
    // behind: both options off, so they were cleared before the index was refused.
    EXPECT_THROW(commands_->compr_Click(2), Error);
    EXPECT_FALSE(state_.ComprCheck(0) || state_.ComprCheck(1));
}

// Runs the evaluation over combinations of path and list. Choose stays on throughout; add needs a
// path in the box; delete, open, rename and save need a member; extract needs a member and a path
// that names a regular file, so the row with the folder leaves it off.
TEST_F(CommandsTest, TestButtonsFollowsPathBoxAndList) {
    WriteFile(archive_, "any ordinary file");
    const struct {
        const char* path;  // relative to the fixture; "" for an empty box
        bool withMember;
        std::vector<bool> enabled;
    } cases[] = {
        {"missing.quob", false, {true, true, false, false, false, false, false}},
        {"", false, {true, false, false, false, false, false, false}},
        {"archive.quob", false, {true, true, false, false, false, false, false}},
        {"missing.quob", true, {true, true, true, true, true, true, false}},
        {"archive.quob", true, {true, true, true, true, true, true, true}},
        {"", true, {true, false, true, true, true, true, false}},
        {"sources", true, {true, true, true, true, true, true, false}},  // a folder
    };
    for (const auto& c : cases) {
        state_.ReplaceMembers(c.withMember ? Names({"m"}) : QStringList{});
        // The first character decides: an empty string in the table stands for an empty box,
        // whereas At would turn it into a path and hide that case.
        state_.SetPathText(*c.path ? QString::fromStdString(At(c.path)) : QString());
        commands_->TestButtons();
        EXPECT_EQ(Enabled(), c.enabled) << "path '" << c.path << "' member " << c.withMember;
    }
}

// --- command 1: add ---------------------------------------------------------------------

TEST_F(CommandsTest, AddCopiesSortsAndSelectsFirst) {
    Add("b.txt", "b");
    EXPECT_EQ(person_.fileRequests.at(0).dialogTitle, Utf8("Добавить файл..."));
    EXPECT_EQ(person_.fileRequests.at(0).filter, Utf8("Любой файлик|*.*"));
    EXPECT_EQ(person_.fileRequests.at(0).fileName, "");
    Add("A.txt", "a");
    Add("c.txt", "c");
    EXPECT_EQ(state_.Members(), Names({"A.txt", "b.txt", "c.txt"}));
    // The selection returns to the first row after an add, whichever name was added last; here
    // that was c.txt in the third row.
    EXPECT_EQ(state_.Selected(), 0);
    EXPECT_EQ(WorkFile("b.txt"), "b");
    // Extract is still off although there are members, because nothing has been saved at the path
    // in the box.
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true, true, true, false}));
    EXPECT_TRUE(person_.messages.empty());
}

TEST_F(CommandsTest, AddingAListedNameReplacesContentAndKeepsOneEntry) {
    Add("a.txt", "first");
    Add("b.txt", "b");
    // Selecting the other entry shows that the add finds what to replace by name and not by the
    // selection.
    ASSERT_TRUE(state_.Select(1));
    Add("a.txt", "second");
    EXPECT_EQ(state_.Members(), Names({"a.txt", "b.txt"}));
    EXPECT_EQ(WorkFile("a.txt"), "second");
}

TEST_F(CommandsTest, AddThatCannotOrNeedNotHappenChangesNothing) {
    Add("a.txt", "a");
    const Snapshot before = Take();
    WriteFile(sources_ + "/.hidden", "h");
    MakeFolder(sources_ + "/folder");

    // Three choices that end without a word: the dialog cancelled, a hidden file and a folder.
    // Their snapshot is compared once for the three.
    person_.WillCancelFileDialog();
    commands_->cmd_Click(1);
    for (const char* chosen : {".hidden", "folder"}) {
        person_.WillChooseFile(sources_ + "/" + chosen);
        commands_->cmd_Click(1);
    }
    EXPECT_EQ(Take(), before);
    EXPECT_TRUE(person_.messages.empty());

    // A typed name that names nothing is said, and nothing else happens.
    person_.WillChooseFile(sources_ + "/typed-but-missing");
    commands_->cmd_Click(1);
    EXPECT_EQ(OnlyStopMessage(),
              QString::fromStdString("Файл «" + sources_ + "/typed-but-missing» не найден."));
    EXPECT_EQ(Take(), before);

#ifndef _WIN32  // where the name cannot be a file's either
    // A name the archive cannot store is refused with a message.
    Add("what?.txt", "q");
    // A question mark parts a name from its two positions in the catalog, as in "a.txt?1?4", so a
    // name that has one could not be read back. The message must say which file was meant.
    EXPECT_TRUE(OnlyStopMessage().contains(Utf8("what?.txt")));
    EXPECT_EQ(Take(), before);
#endif
}

TEST_F(CommandsTest, AddWhoseCopyFailsListsNothing) {
    Add("a.txt", "a");
    // Put directly in the work folder, past the window, so the list knows nothing of it and the
    // add gets as far as the copy.
    MakeFolder(Work() + "/b.txt");  // something in the way that a file copy cannot replace
    // Taken after the folder is in place, so the comparison also shows that the failed copy left
    // the folder there.
    const Snapshot before = Take();
    Add("b.txt", "b");
    EXPECT_FALSE(OnlyStopMessage().isEmpty());
    EXPECT_EQ(Take(), before);
}

TEST_F(CommandsTest, AddOfUnreadableFileShowsWhyAndListsNothing) {
    // Gives a reason where file modes do not hold a program back, as with root, who can read a
    // file of mode 0; the copy would then succeed and the test would prove nothing.
    if (const char* why = test::WhyPermissionsDoNotBind()) {
        GTEST_SKIP() << why;
    }
    const std::string locked = sources_ + "/locked.txt";
    WriteFile(locked, "secret");
    ::chmod(locked.c_str(), 0);
    const Snapshot before = Take();
    person_.WillChooseFile(locked);
    commands_->cmd_Click(1);
    // The message has to carry the path of the source, since that is the file the person can do
    // something about.
    EXPECT_TRUE(OnlyStopMessage().contains(QString::fromStdString(locked)));
    EXPECT_EQ(Take(), before);
}

// One call mixes a folder, a hidden file, a listed name and a new name. The first two are passed
// over in silence, m.txt gets new content and b.txt becomes a new entry, so the list ends with two
// names in sorted order.
TEST_F(CommandsTest, AddingByPathsGoesThroughTheAddOfEachFileWithoutADialog) {
    Add("m.txt", "old");
    WriteFile(sources_ + "/b.txt", "b");
    WriteFile(sources_ + "/m.txt", "new");
    WriteFile(sources_ + "/.hidden", "h");
    MakeFolder(sources_ + "/folder");
    ASSERT_TRUE(state_.Select(0));

    QStringList paths{
        QString::fromStdString(sources_ + "/folder"), QString::fromStdString(sources_ + "/.hidden"),
        QString::fromStdString(sources_ + "/m.txt"), QString::fromStdString(sources_ + "/b.txt")};
#ifndef _WIN32  // where the name cannot be a file's either
    WriteFile(sources_ + "/what?.txt", "q");
    // Put in front so that the refusal comes first; the files after it show that one bad name does
    // not end the run.
    paths.prepend(QString::fromStdString(sources_ + "/what?.txt"));
#endif
    commands_->AddFiles(paths);
    EXPECT_EQ(person_.fileRequests.size(), 1u);  // only the first add's own
#ifndef _WIN32
    // The unstorable name is refused and the rest go on; a listed name only gets new content.
    EXPECT_TRUE(OnlyStopMessage().contains(Utf8("what?.txt")));
#endif
    EXPECT_EQ(state_.Members(), Names({"b.txt", "m.txt"}));
    EXPECT_EQ(state_.Selected(), 0);
    EXPECT_EQ(WorkFile("m.txt"), "new");
    EXPECT_EQ(WorkFile("b.txt"), "b");
    // Looks at the folder as well as the list: a skipped or refused path must not leave a copy
    // that no entry names.
    EXPECT_EQ(EntryNames(Work()), (std::set<std::string>{"b.txt", "m.txt"}));

    // Nothing is added while the add command is off.
    state_.SetPathText(QString());
    // Setting the text does not by itself evaluate the buttons. This call turns add off for the
    // empty box, and AddFiles has to heed that flag although no button is clicked.
    commands_->TestButtons();
    WriteFile(sources_ + "/c.txt", "c");
    commands_->AddFiles({QString::fromStdString(sources_ + "/c.txt")});
    EXPECT_EQ(state_.Members(), Names({"b.txt", "m.txt"}));
}

TEST_F(CommandsTest, AddThatRunsLongShowsItsProgress) {
    // Under the delay the window starts with, a one-byte copy is over before progress would be
    // shown, so nothing is recorded.
    Add("quick.txt", "q");
    EXPECT_TRUE(person_.progress.empty());

    // With no delay progress appears at once, which spares the test a copy that is truly slow.
    commands_->SetProgressDelay(std::chrono::milliseconds(0));
    Add("slow.bin", std::string(100000, 's'));
    EXPECT_EQ(person_.progress,
              (std::vector<std::string>{"begin", "phase:Добавление файла...", "end"}));
    EXPECT_EQ(WorkFile("slow.bin"), std::string(100000, 's'));
}

// Covers both kinds of add, over a listed name and under a new one. The old content must survive
// the first, so the new bytes may not go straight into the existing file; the second must leave
// neither an entry nor a partial file.
TEST_F(CommandsTest, StoppedAddChangesNothing) {
    Add("kept.bin", "old content");
    commands_->SetProgressDelay(std::chrono::milliseconds(0));
    person_.stopsTheWork = true;
    Add("kept.bin", std::string(100000, 'n'));
    Add("new.bin", std::string(100000, 'n'));
    EXPECT_EQ(state_.Members(), Names({"kept.bin"}));
    EXPECT_EQ(WorkFile("kept.bin"), "old content");
    EXPECT_EQ(EntryNames(Work()), (std::set<std::string>{"kept.bin"}));
    EXPECT_TRUE(person_.messages.empty());
}

TEST_F(CommandsTest, ListModelShowsTheMembersAndDragsOutTheirWorkFiles) {
    Add("b.txt", "b");
    Add("a.txt", "a");
    const MemberListModel& model = state_.MemberModel();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), "a.txt");
    EXPECT_EQ(model.index(1, 0).data().toString(), "b.txt");
    // Dragging is offered and editing is not: a rename has to go through command 4, which checks
    // the new name.
    EXPECT_TRUE(model.flags(model.index(1, 0)).testFlag(Qt::ItemIsDragEnabled));
    EXPECT_FALSE(model.flags(model.index(1, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(model.supportedDragActions(), Qt::CopyAction);

    // Qt's mimeData hands over a new object that the caller must delete, hence the unique_ptr.
    const std::unique_ptr<QMimeData> dragged(model.mimeData({model.index(1, 0)}));
    ASSERT_NE(dragged, nullptr);
    ASSERT_EQ(dragged->urls().size(), 1);
    // Row 1 is b.txt after sorting, although it was added first, so the row has to be matched with
    // the sorted list.
    EXPECT_EQ(dragged->urls().at(0), UrlOf(JoinPath(Work(), "b.txt")));

    // After an open the rows name the files of the new work folder.
    Save();
    // Opening swaps the work folder, so a model that kept the paths of the old one would now drag
    // out files that are going away.
    OpenPath(archive_);
    const std::unique_ptr<QMimeData> reopened(model.mimeData({model.index(0, 0)}));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->urls().at(0), UrlOf(JoinPath(Work(), "a.txt")));
}

// --- commands 2 and 3: delete and open ----------------------------------------------------

TEST_F(CommandsTest, DeleteRemovesFileAndEntryAndSelectsFirst) {
    Add("a.txt", "a");
    Add("b.txt", "b");
    Add("c.txt", "c");
    // Takes the middle entry, so that the selection has to move from position 1 back to 0 and does
    // not merely stay where it was.
    ASSERT_TRUE(state_.Select(1));
    commands_->cmd_Click(2);
    EXPECT_EQ(state_.Members(), Names({"a.txt", "c.txt"}));
    EXPECT_EQ(state_.Selected(), 0);
    EXPECT_EQ(EntryNames(Work()), (std::set<std::string>{"a.txt", "c.txt"}));

    // Two more clicks without a select between them work because a delete leaves the first entry
    // selected while there is one.
    commands_->cmd_Click(2);
    commands_->cmd_Click(2);
    EXPECT_TRUE(state_.Members().isEmpty());
    EXPECT_EQ(state_.Selected(), kNoSelection);
    EXPECT_TRUE(EntryNames(Work()).empty());
    // With the list empty the flags are the same as after Form_Load: choose and add on, the rest
    // off.
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, false, false, false, false, false}));
}

TEST_F(CommandsTest, DeleteOfAnEntryWhoseFileIsGoneDropsTheEntry) {
    Add("a.txt", "a");
    // Removes the file behind the window's back, as another program could. The delete then has
    // nothing to remove on disk, which counts as done and not as an error.
    std::filesystem::remove(Work() + "/a.txt");
    commands_->cmd_Click(2);
    EXPECT_TRUE(state_.Members().isEmpty());
    EXPECT_TRUE(person_.messages.empty());
}

TEST_F(CommandsTest, OpenHandsTheMemberToTheDesktopAndSaysWhenNothingTookIt) {
    Add("a.txt", "a");
    commands_->fl_list_DblClick();
    ASSERT_EQ(person_.openedOnDesktop.size(), 1u);
    // The desktop is given the path of the work file itself, so what an editor saves there changes
    // the member.
    EXPECT_EQ(person_.openedOnDesktop[0].toStdString(), JoinPath(Work(), "a.txt"));
    EXPECT_TRUE(person_.messages.empty());

    // True whether no application takes the type or the desktop has nothing to start one with.
    person_.desktopTakesFiles = false;
    commands_->cmd_Click(3);
    EXPECT_EQ(OnlyStopMessage(),
              Utf8("Не удалось открыть файл «a.txt»: его не открыла ни одна программа."));

    commands_->cmd_Click(2);
    commands_->fl_list_DblClick();  // empty list: nothing to open
    // Two hand-overs have been recorded: the one that was taken and the one refused by the
    // desktop. The double click on the empty list adds no third.
    EXPECT_EQ(person_.openedOnDesktop.size(), 2u);
}

// --- command 4: rename ------------------------------------------------------------------

TEST_F(CommandsTest, RenameKeepsThePlaceAndAsksWithTheOldName) {
    Add("a.txt", "a");
    Add("b.txt", "b");
    Add("c.txt", "c");
    // Position 1 of a, b, c becomes z.txt and stays between a.txt and c.txt; a rename does not
    // sort the list again, whereas an add does.
    Rename(1, "z.txt");
    EXPECT_EQ(person_.inputsAsked.back().prompt, Utf8("Введите новое имя файла:"));
    EXPECT_EQ(person_.inputsAsked.back().title, Utf8("Переименовывание"));
    EXPECT_EQ(person_.inputsAsked.back().defaultAnswer, "b.txt");
    EXPECT_EQ(state_.Members(), Names({"a.txt", "z.txt", "c.txt"}));
    EXPECT_EQ(state_.Selected(), 1);
    EXPECT_EQ(EntryNames(Work()), (std::set<std::string>{"a.txt", "c.txt", "z.txt"}));
    EXPECT_EQ(WorkFile("z.txt"), "b");
    EXPECT_TRUE(person_.messages.empty());
}

TEST_F(CommandsTest, RefusedRenamesChangeNothing) {
    Add("a.txt", "a");
    Add("b.txt", "b");
    const Snapshot before = Take();

    // An empty answer is what a cancelled box gives. Like the unchanged name below, it ends the
    // rename without a message.
    Rename(0, "");       // cancelled
    Rename(0, "a.txt");  // unchanged
    EXPECT_TRUE(person_.messages.empty());
    const struct {
        const char* answer;
        const char* mentioned;
    } refused[] = {
        {"b.txt", "b.txt"},          // another member: a rename would overwrite it
        {"dir/x.txt", "dir/x.txt"},  // cannot be stored
        {"a?.txt", "a?.txt"},
        {".a.txt", ".a.txt"},  // would become hidden
    };
    // The refusals come one at a time, so that each has to give its own single message that names
    // what was typed.
    for (const auto& r : refused) {
        Rename(0, r.answer);
        EXPECT_TRUE(OnlyStopMessage().contains(Utf8(r.mentioned))) << r.answer;
    }
    // Rename selects the entry it works on, so the old selection is put back before the
    // comparison; the select belongs to the helper and is no effect of the refused command.
    state_.Select(before.selected);
    EXPECT_EQ(Take(), before);
}

// Where the format comes from, file names ignore letter case: names that differ only in case are
// one member, Cyrillic letters included.
TEST_F(CommandsTest, NamesThatDifferOnlyInLetterCaseAreOneMember) {
    // The Cyrillic name is there because folding just the ASCII letters would let "Ёж.txt" and
    // "ёЖ.TXT" pass as two members.
    Add("a.txt", "a");
    Add("b.txt", "b");
    Add("Ёж.txt", "ёж");
    const Snapshot before = Take();
    Rename(0, "B.TXT");
    EXPECT_EQ(OnlyStopMessage(), Utf8("Файл «B.TXT» уже есть в архиве: выберите другое имя."));
    Rename(1, "ёЖ.TXT");
    EXPECT_EQ(OnlyStopMessage(), Utf8("Файл «ёЖ.TXT» уже есть в архиве: выберите другое имя."));
    // The last Rename selected position 1, so the selection has to go back before the snapshots
    // are compared.
    state_.Select(before.selected);
    EXPECT_EQ(Take(), before);

    // An add replaces the listed member's content, which keeps its name.
    Add("B.TXT", "new b");
    Add("ЁЖ.TXT", "new ёж");
    EXPECT_EQ(state_.Members(), Names({"a.txt", "b.txt", "Ёж.txt"}));
    // The work folder has to keep the listed spelling too: on a file system that tells cases
    // apart, a copy under "B.TXT" would lie beside b.txt as a file without an entry.
    EXPECT_EQ(EntryNames(Work()), (std::set<std::string>{"a.txt", "b.txt", "Ёж.txt"}));
    EXPECT_EQ(WorkFile("b.txt"), "new b");
    EXPECT_EQ(WorkFile("Ёж.txt"), "new ёж");

    // An entry may change the case of its own letters.
    Rename(2, "ЁЖ.txt");
    EXPECT_EQ(state_.Members(), Names({"a.txt", "b.txt", "ЁЖ.txt"}));
    // The new spelling must reach the disk, not just the list, since members are found by their
    // listed name.
    EXPECT_EQ(WorkFile("ЁЖ.txt"), "new ёж");
    EXPECT_TRUE(person_.messages.empty());

#ifndef _WIN32  // a file system that tells letter cases apart
    // What an archive holds is read as it stands.
    WriteFile(archive_,
              "QUOB1\x00\x01"
              "x.txt?1?2\x02"
              "X.TXT?2?3\x02\x01"
              "12"s);
    // Positions count from 1 and the end is not included: x.txt has 1 to 2, the byte "1", and
    // X.TXT has 2 to 3, the byte "2". Both are kept, because the rule that names differing in case
    // are one member applies to adds and renames, not to reading.
    OpenPath(archive_);
    EXPECT_EQ(state_.Members().size(), 2);
    EXPECT_EQ(EntryNames(Work()), (std::set<std::string>{"X.TXT", "x.txt"}));
    EXPECT_TRUE(person_.messages.empty());
#endif
}

// The person never sees the hidden work folder: a refused rename names what was typed.
TEST_F(CommandsTest, RenameFailuresNameTheTypedName) {
    Add("a.txt", "a");
    // Lies in the work folder but not in the list, so the check against the listed names does not
    // catch it; the rename itself has to fail.
    WriteFile(Work() + "/stray.txt", "left by another program");
    std::string cyrillic;
    for (int i = 0; i < 128; ++i) {
        cyrillic += "ж";  // 256 bytes
    }
    const Snapshot before = Take();
    // Two names of 256 bytes, one of 256 letters and one of 128 letters of two bytes each in
    // UTF-8, show that length is counted in bytes. The third is short and fails for another
    // reason, the file already there.
    for (const std::string& typed : {std::string(256, 'n'), cyrillic, std::string("stray.txt")}) {
        SCOPED_TRACE(typed);
        Rename(0, typed.c_str());
        const QString shown = OnlyStopMessage();
        EXPECT_TRUE(shown.contains(u'«' + QString::fromStdString(typed) + u'»'))
            << shown.toStdString();
        // An error text straight from the file system would carry the full path, so the message
        // has to be put together from the typed name.
        EXPECT_FALSE(shown.contains(QString::fromStdString(Work()))) << shown.toStdString();
        // The wording about length must come for the two names of 256 bytes and must not come for
        // stray.txt, which has 9.
        EXPECT_EQ(shown.startsWith(Utf8("Слишком длинное имя")), typed.size() > 255);
        state_.Select(before.selected);
        EXPECT_EQ(Take(), before);
    }

    // The other side of the limit: 255 bytes still go through, so a name is too long from 256 on.
    Rename(0, std::string(255, 'm').c_str());
    EXPECT_TRUE(person_.messages.empty());
    EXPECT_EQ(state_.Members(), QStringList{QString(255, u'm')});
}

TEST_F(CommandsTest, RenameOntoAnUnlistedFileFailsWithoutOverwriting) {
    Add("a.txt", "a");
    WriteFile(Work() + "/stray.txt", "left by another program");
    const Snapshot before = Take();
    Rename(0, "stray.txt");
    // The list holds no stray.txt, so nothing but the move on disk can notice the file; a plain
    // POSIX rename would replace it without a word.
    EXPECT_FALSE(OnlyStopMessage().isEmpty());
    EXPECT_EQ(Take(), before);
}

// --- commands 5 and 0: save, choose and open --------------------------------------------

TEST_F(CommandsTest, SaveAndOpenRoundTripUnderEitherMethod) {
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        // Empties the list for the second pass but leaves the files, so the loop below removes
        // them from the work folder.
        state_.ReplaceMembers({});
        for (const std::string& name : EntryNames(Work())) {
            std::filesystem::remove(Work() + "/" + name);
        }
        // A long run of zeros gives the compressing method something to do, and the zeros test
        // that content is not cut at a null byte.
        Add("b.bin", std::string(5000, '\0') + "tail");
        Add("Ё.txt", "ёжик");
        commands_->compr_Click(method);
        Save();
        ASSERT_TRUE(person_.messages.empty()) << person_.messages[0].text.toStdString();
        // Five letters of signature and then the method as a raw byte, 0 or 1, not as a digit.
        EXPECT_EQ(ReadFile(archive_).substr(0, 6), std::string("QUOB1") + char(method));
        EXPECT_EQ(WorkFile("b.bin"), std::string(5000, '\0') + "tail")
            << "saving must not compress the work folder";
        EXPECT_EQ(person_.progress.front(), "begin");
        EXPECT_EQ(person_.progress.back(), "end");
        EXPECT_TRUE(state_.CommandEnabled(6));

        MainWindowState otherState(QString{});
        FakePerson otherPerson;
        MainWindowCommands other(otherState, otherPerson, base_);
        // With method 0 this second window starts on 1, so option 0 being on at the end can only
        // come from the method byte in the archive.
        other.compr_Click(1 - method);
        other.Form_Load(QString());
        otherPerson.WillChooseFile(archive_);
        other.cmd_Click(0);
        EXPECT_EQ(otherPerson.fileRequests.at(0).dialogTitle, Utf8("Выберите архив..."));
        EXPECT_EQ(otherPerson.fileRequests.at(0).filter,
                  Utf8("Архивы Quorvane QUOB (*.quob)|*.quob"));
        EXPECT_TRUE(otherPerson.messages.empty());
        EXPECT_EQ(otherState.PathText().toStdString(), archive_);
        EXPECT_EQ(otherState.Members(), Names({"b.bin", "Ё.txt"}));
        EXPECT_EQ(otherState.Selected(), 0);
        // Read from the second window's own work folder, so the content has been through the
        // archive and does not come from the first window.
        EXPECT_EQ(ReadFile(other.WorkFolder() + "/Ё.txt"), "ёжик");
        EXPECT_EQ(otherState.ComprCheck(method), true);
        EXPECT_EQ(otherState.ComprCheck(1 - method), false);
        // Otherwise the first entry seen in the second pass would still be the one from the first
        // save.
        person_.progress.clear();
    }
}

// A person may keep an archive under a hidden name: it opens, so a later save cannot silently
// write the listed members over an archive that was never read.
TEST_F(CommandsTest, AnArchiveUnderAHiddenNameOpens) {
    Add("inside.txt", "inside");
    Save();
    const std::string hidden = At(".hidden.quob");
    std::filesystem::rename(archive_, hidden);
    // Clears the list without a command, so the entry that comes back can only have been read from
    // the archive.
    state_.ReplaceMembers({});
    Add("other.txt", "other");

    OpenPath(hidden);
    EXPECT_EQ(state_.Members(), Names({"inside.txt"}));
    EXPECT_TRUE(state_.CommandEnabled(6));
    EXPECT_TRUE(person_.messages.empty());
}

TEST_F(CommandsTest, OpenReplacesListAndWorkFolderAndSortsWithoutCase) {
    Add("b.txt", "b");
    Add("a.txt", "a");
    Add("C.txt", "c");
    Save();
    state_.ReplaceMembers({});
    Add("old.txt", "old");
    const std::string oldWork = Work();

    OpenPath(archive_);
    // Bytewise order would put "C.txt" first, since C is 0x43 and a is 0x61; ignoring case it
    // comes last.
    EXPECT_EQ(state_.Members(), Names({"a.txt", "b.txt", "C.txt"}));
    EXPECT_EQ(EntryNames(Work()), (std::set<std::string>{"C.txt", "a.txt", "b.txt"}));
    // The old folder may still be on its way out when the open returns, so the disk is checked
    // after the wait.
    commands_->WaitForRetiredWorkFolders();
    EXPECT_FALSE(Exists(oldWork)) << "the replaced work folder is removed";
    EXPECT_FALSE(Exists(oldWork + ".lock"));
}

// A Yes to the stop that arrives as the reader ends, before the list and the work folder are
// replaced, is still taken: the open does not happen.
TEST_F(CommandsTest, AStopThatComesAsTheReadEndsIsTaken) {
    class StopsAsTheWorkEnds : public FakePerson {
      public:
        // Asks for the stop before passing the call on, so the request is in place when the work
        // has ended but the result has not yet been taken over.
        void ProgressEnd() override {
            RequestStop();
            FakePerson::ProgressEnd();
        }
    };
    Add("x.txt", "x");
    Save();
    commands_->cmd_Click(2);
    Add("keep.txt", "kept");
    const Snapshot before = Take();

    StopsAsTheWorkEnds person;
    MainWindowState state(QString::fromStdString(archive_));
    MainWindowCommands commands(state, person, base_);
    commands.Form_Load(QString());
    // A small add shows no progress, so the overridden end is not reached here and first takes
    // effect in the open below.
    commands.AddFiles({QString::fromStdString(sources_ + "/keep.txt")});
    const std::string work = commands.WorkFolder();
    person.WillAnswerQuestion(Answer::No);
    commands.QuobOpen();
    EXPECT_EQ(state.Members(), Names({"keep.txt"}));
    // The same path as before shows that the new folder made for the open was dropped and not
    // swapped in.
    EXPECT_EQ(commands.WorkFolder(), work);
    EXPECT_EQ(EntryNames(work), std::set<std::string>{"keep.txt"});
    EXPECT_TRUE(person.messages.empty());
    // The edits the person had agreed to drop are still there and still count as unsaved, because
    // the open that would have replaced them did not take place.
    EXPECT_TRUE(commands.HasUnsavedChanges());
    EXPECT_EQ(Take(), before);
}

TEST_F(CommandsTest, FailedOpenLeavesListAndWorkFolderAsTheyWere) {
    Add("keep.txt", "keep");
    const Snapshot before = Take();
    // One file fails at the signature. The other has a good signature and method byte but ends
    // inside its first catalog entry.
    WriteFile(At("not-an-archive.quob"), "PK\x03\x04 something else");
    WriteFile(At("truncated.quob"),
              "QUOB1\x01\x01"
              "a.txt?1?99");

    for (const char* damaged : {"not-an-archive.quob", "truncated.quob"}) {
        OpenPath(At(damaged));
        EXPECT_FALSE(OnlyStopMessage().isEmpty()) << damaged;
        // The work folder's path is part of the snapshot, so an open may not switch folders until
        // the archive has been read in full.
        EXPECT_EQ(Take(), before) << damaged;
    }
    // Naming a folder or nothing opens nothing and says nothing.
    for (const std::string& path : {sources_, At("missing.quob"), std::string()}) {
        OpenPath(path);
        EXPECT_EQ(Take(), before) << path;
    }
    EXPECT_TRUE(person_.messages.empty());
    // Folders begun for the failed opens would show up here as extra entries.
    EXPECT_EQ(EntryNames(base_).size(), 2u) << "only the work folder and its lock";
}

// A member whose name starts with "." is hidden here: no listing shows it and no save keeps it.
// A damaged catalog's names are shown with their unprintable bytes written out, never raw.
TEST_F(CommandsTest, DamagedCatalogNamesAreShownEscaped) {
    const std::pair<std::string, const char*> cases[] = {
        {"QUOB1\x00\x01"
         "a\x03"
         "b?1?3\x02\x01xy"s,
         "a\\x03b"},
        {"QUOB1\x00\x01"
         "\x1b]0;x\x07?1?3\x02\x01xy"s,
         "\\x1b]0;x\\x07"},
        {"QUOB1\x00\x01\x1b]0;x\x07\x02\x01"s, "\\x1b]0;x\\x07"},
    };
    // In each case the name holds control bytes, and in the last one the entry also lacks its two
    // positions. The literals are split after "\x03" because the b that follows would otherwise be
    // read as another hex digit.
    for (const auto& [bytes, shown] : cases) {
        WriteFile(archive_, bytes);
        OpenPath(archive_);
        const QString text = OnlyStopMessage();
        EXPECT_TRUE(text.contains(Utf8(shown))) << text.toStdString() << " for " << shown;
        // Looks at each character of the message, so a control byte let through elsewhere in the
        // text fails as well, and so does U+FFFD, the mark of a failed decoding.
        for (const QChar c : text) {
            EXPECT_FALSE(c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter)
                << text.toStdString();
        }
    }
}

TEST_F(CommandsTest, OpenSaysWhichMembersItCanNeitherShowNorKeep) {
    const char bytes[] = "QUOB1\x00\x01.profile?1?2\x02v.txt?2?3\x02\x01xy";
    // The array holds a null byte, the method, so its length is taken from sizeof, less one for
    // the terminator; as a plain C string it would end after "QUOB1".
    WriteFile(archive_, std::string(bytes, sizeof bytes - 1));
    OpenPath(archive_);
    EXPECT_EQ(state_.Members(), Names({"v.txt"}));
    EXPECT_TRUE(OnlyStopMessage().contains(Utf8("«.profile»")));

    Add("w.txt", "w");
    // Adding w.txt left unsaved edits, which the helper drops with a No. The archive on disk still
    // has the hidden member, so the message comes again.
    OpenPath(archive_);
    EXPECT_EQ(state_.Members(), Names({"v.txt"}));
    EXPECT_FALSE(OnlyStopMessage().isEmpty());
    // Writes the list, which lacks the hidden member, over the archive; that is why the next open
    // has nothing to report.
    Save();
    OpenPath(archive_);
    EXPECT_TRUE(person_.messages.empty()) << "an archive of ordinary names opens silently";
}

// Members that are not consistent streams under method 1 are taken as stored: the archive opens,
// and one warning names every such member.
TEST_F(CommandsTest, OpenKeepsMembersThatDoNotDecodeAndNamesThemInOneWarning) {
    // Each row gives the archive's bytes, the sorted list, the content expected on disk and the
    // names the warning must quote. In the second row g has positions 1 to 4 and decodes to "x",
    // while b has 4 to 8 and keeps its four bytes as they stand. In the third, z is two zero bytes
    // and is kept, and y, the same two and a "q", decodes to "q".
    const struct {
        const char* fault;
        std::string bytes;
        QStringList members;
        std::map<std::string, std::string> content;
        QStringList named;
    } cases[] = {
        {"no terminator",
         "QUOB1\x01\x01"
         "a.txt?1?4\x02\x01"
         "ABC"s,
         Names({"a.txt"}),
         {{"a.txt", "ABC"}},
         Names({"«a.txt»"})},
        {"second member, literals past the end",
         "QUOB1\x01\x01"
         "g?1?4\x02"
         "b?4?8\x02\x01"
         "\x00\x00x"
         "\x00\x05\x00"
         "A"s,
         Names({"b", "g"}),
         {{"g", "x"},
          {"b",
           "\x00\x05\x00"
           "A"s}},
         Names({"«b»"})},
        {"terminator, no data byte",
         "QUOB1\x01\x01"
         "z?1?3\x02"
         "y?3?6\x02\x01"
         "\x00\x00"
         "\x00\x00"
         "q"s,
         Names({"y", "z"}),
         {{"z", std::string(2, '\0')}, {"y", "q"}},
         Names({"«z»"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        WriteFile(archive_, c.bytes);
        OpenPath(archive_);
        EXPECT_EQ(state_.Members(), c.members);
        for (const auto& [name, content] : c.content) {
            EXPECT_EQ(WorkFile(name), content) << name;
        }
        const auto messages = person_.TakeMessages();
        // A single message even if there were several such members, and a warning rather than a
        // stop, because the archive did open.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
        for (const QString& name : c.named) {
            EXPECT_TRUE(messages[0].text.contains(name)) << messages[0].text.toStdString();
        }
        // Checks both directions: a member that decoded must not be quoted, and one that did not
        // must be.
        for (const QString& member : c.members) {
            EXPECT_EQ(messages[0].text.contains(u'«' + member + u'»'),
                      c.named.contains(u'«' + member + u'»'));
        }
        // Keeping some bytes as stored does not change the archive's method; the option still
        // follows the method byte.
        EXPECT_TRUE(state_.ComprCheck(1));
    }
}

// Names with DEL or the byte Windows-1251 leaves unassigned come from the format's home platform:
// they open, and a save writes them back byte for byte.
TEST_F(CommandsTest, NamesWithDelAndTheUnassignedByteOpenAndSaveUnchanged) {
    // a with DEL has positions 1 to 2 and the content "x"; the second member has 2 to 4 and "yz".
    // The null method byte is why the literal ends in s.
    const std::string bytes =
        "QUOB1\x00\x01"
        "a\x7F?1?2\x02"
        "b\x98.txt?2?4\x02\x01"
        "xyz"s;
    WriteFile(archive_, bytes);
    OpenPath(archive_);
    EXPECT_TRUE(person_.messages.empty()) << person_.messages[0].text.toStdString();
    // Byte 0x98 becomes the character U+0098, so it can be turned back into the same byte when
    // saving.
    EXPECT_EQ(state_.Members(),
              QStringList({QStringLiteral("a\u007F"), QStringLiteral("b\u0098.txt")}));
    Save();
    EXPECT_TRUE(person_.messages.empty());
    // Compares the whole archive, catalog and data, so a name changed by the conversion in either
    // direction would fail here.
    EXPECT_EQ(ReadFile(archive_), bytes);
}

TEST_F(CommandsTest, OpenOfUnreadableArchiveShowsWhyAndKeepsEverything) {
    if (const char* why = test::WhyPermissionsDoNotBind()) {
        GTEST_SKIP() << why;
    }
    Add("a.txt", "a");
    Save();
    Add("b.txt", "b");
    // Taken with b.txt still unsaved, so the failed open has edits it could lose.
    const Snapshot before = Take();
    ::chmod(archive_.c_str(), 0);
    // A file of mode 0 still shows as a regular file, so the helper queues a No. TearDown then
    // requires that the question was asked although the archive could not be read.
    OpenPath(archive_);
    ::chmod(archive_.c_str(), 0600);
    EXPECT_FALSE(OnlyStopMessage().isEmpty());
    EXPECT_EQ(Take(), before);
}

TEST_F(CommandsTest, ChoosingCancelledOrMissingChangesOnlyThePathBox) {
    Add("a.txt", "a");
    const Snapshot before = Take();
    person_.WillCancelFileDialog();
    commands_->cmd_Click(0);
    // Cancelling leaves the box as it was, whereas the missing file chosen next does go into the
    // box, so that a new archive can be named this way.
    EXPECT_EQ(state_.PathText().toStdString(), archive_);

    person_.WillChooseFile(At("elsewhere.quob"));
    commands_->cmd_Click(0);
    EXPECT_EQ(state_.PathText().toStdString(), At("elsewhere.quob"));
    EXPECT_EQ(Take(), before);
    EXPECT_TRUE(person_.messages.empty());

    Save();  // a later save writes the same members under the new path
    EXPECT_TRUE(Exists(At("elsewhere.quob")));
}

// The list still holds the previous archive's members; were the box to name the file that
// failed, the next save would write them over it.
TEST_F(CommandsTest, ChoosingAnArchiveThatFailsToReadKeepsThePathOfTheListedMembers) {
    Add("a.txt", "a");
    // With the list saved there is nothing to ask about when the damaged archive is chosen, so no
    // answer is queued.
    Save();
    const std::string damaged = At("damaged.quob");
    WriteFile(damaged, "PK\x03\x04 not ours");
    person_.WillChooseFile(damaged);
    commands_->cmd_Click(0);
    EXPECT_FALSE(OnlyStopMessage().isEmpty());
    // The choice put the damaged file's path in the box for the open; after the failure the old
    // path has to be back.
    EXPECT_EQ(state_.PathText().toStdString(), archive_);
    EXPECT_EQ(state_.Members(), Names({"a.txt"}));

    Save();
    // The save that followed went to the old path; these bytes would be gone if the box had kept
    // the other one.
    EXPECT_EQ(ReadFile(damaged), "PK\x03\x04 not ours");
}

TEST_F(CommandsTest, FailedSaveShowsWhyAndKeepsArchiveAndWorkFolder) {
    Add("a.txt", "a");
    Save();
    const std::string previous = ReadFile(archive_);
    Add("b.txt", "b");
    const Snapshot before = Take();
    WriteFile(At("plain"), "p");

    // A folder at the path, a path below a regular file, an empty path box.
    for (const std::string& path : {sources_, At("plain/x.quob"), std::string()}) {
        // Changes the box alone, as typing does. The path is not in the snapshot, so the
        // comparison below is about the list and the work folder.
        state_.SetPathText(QString::fromStdString(path));
        Save();
        EXPECT_FALSE(OnlyStopMessage().isEmpty()) << path;
        EXPECT_EQ(Take(), before);
    }
    EXPECT_EQ(ReadFile(At("plain")), "p");
    // The folder named as the archive must still be a folder with its content, not be replaced by
    // a file.
    EXPECT_TRUE(Exists(sources_ + "/a.txt"));
    EXPECT_EQ(ReadFile(archive_), previous);
}

TEST_F(CommandsTest, SaveIntoReadOnlyFolderKeepsThePreviousArchive) {
    if (const char* why = test::WhyPermissionsDoNotBind()) {
        GTEST_SKIP() << why;
    }
    Add("a.txt", "a");
    const std::string locked = MakeFolder(At("locked"));
    const std::string target = locked + "/x.quob";
    state_.SetPathText(QString::fromStdString(target));
    // Makes the archive while the folder can still be written to, so that there is a previous one
    // to lose.
    Save();
    const std::string previous = ReadFile(target);
    Add("b.txt", "b");
    ::chmod(locked.c_str(), 0500);
    Save();
    ::chmod(locked.c_str(), 0700);
    // The folder is named as a folder, and the message says the archive was not saved.
    EXPECT_EQ(OnlyStopMessage(),
              QString::fromStdString("Нет доступа к папке «" + locked + "». Архив не сохранён."));
    // Read after the folder's mode has been put back, which also lets the fixture's folders be
    // removed.
    EXPECT_EQ(ReadFile(target), previous);
    // Nothing beside the archive: a failed save must not leave a temporary file behind.
    EXPECT_EQ(EntryNames(locked), std::set<std::string>{"x.quob"});
}

// Cleared after the last evaluation, the path box is found empty by the save, which then still
// evaluates the buttons: add and extract go off.
TEST_F(CommandsTest, SaveWithAnEmptyPathBoxSaysSoAndEvaluatesTheButtons) {
    Add("a.txt", "a");
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true, true, true, false}));
    state_.SetPathText(QString());
    Save();
    EXPECT_FALSE(OnlyStopMessage().isEmpty());
    // Add has gone off although a.txt is still listed, because it depends on the path and not on
    // the members. Just a fresh evaluation shows that; the flags above were from before the box
    // was emptied.
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, true, true, true, true, false}));
}

TEST_F(CommandsTest, SavingOverAnArchiveReplacesItWithoutAsking) {
    Add("a.txt", "a");
    Save();
    const std::string first = ReadFile(archive_);
    Add("b.txt", "bbbb");
    Save();
    // A second member makes the new archive differ, so equal bytes would mean that the save did
    // nothing.
    EXPECT_NE(ReadFile(archive_), first);
    EXPECT_TRUE(person_.messages.empty());
}

// --- questions before a loss ------------------------------------------------------------

TEST_F(CommandsTest, SaveOntoAnotherExistingFileAsksFirst) {
    Add("a.txt", "a");
    Save();  // a new file: nothing to ask
    const std::string other = At("b.quob");
    WriteFile(other, "someone else's");
    state_.SetPathText(QString::fromStdString(other));

    // The file at this path was neither opened nor saved by this window, so the save may not take
    // it for its own.
    person_.WillAnswerQuestion(Answer::No);
    Save();
    ASSERT_EQ(person_.questionsAsked.size(), 1u);
    const test::AskedQuestion& asked = person_.questionsAsked.front();
    EXPECT_EQ(asked.text, Utf8("Файл «b.quob» уже существует. Заменить его?"));
    EXPECT_EQ(asked.offered, Answers::YesNo);
    // No is the default, so that pressing Enter without reading does not cost the person the other
    // file.
    EXPECT_EQ(asked.defaultAnswer, Answer::No);
    EXPECT_EQ(ReadFile(other), "someone else's");
    // A No is the person's choice and not a failure, so no message follows.
    EXPECT_TRUE(person_.messages.empty());

    person_.WillAnswerQuestion(Answer::Yes);
    Save();
    EXPECT_EQ(ReadFile(other).substr(0, 5), "QUOB1");
    // Now the archive last saved here: saved over without a word, like the one opened.
    Add("c.txt", "c");
    Save();
    OpenPath(archive_);
    Save();
    // The two are the No and the Yes for b.quob. The save after c.txt and the one after opening
    // archive.quob add none, since each goes to the archive the window holds at that moment.
    EXPECT_EQ(person_.questionsAsked.size(), 2u);
}

TEST_F(CommandsTest, OpeningOverUnsavedEditsAsksFirst) {
    const std::string other = At("other.quob");
    const char bytes[] = "QUOB1\x00\x01x.txt?1?3\x02\x01xy";
    WriteFile(other, std::string(bytes, sizeof bytes - 1));
    // Chooses an archive through command 0 and, where one is given, queues the answer to the
    // question first. With nullopt no question is expected, which the count of questions then
    // confirms.
    const auto choose = [this](const std::string& path, std::optional<Answer> answer) {
        if (answer) {
            person_.WillAnswerQuestion(*answer);
        }
        person_.WillChooseFile(path);
        commands_->cmd_Click(0);
    };
    // A new window's empty list has nothing to lose, even after an add and its delete.
    Add("a.txt", "a");
    commands_->cmd_Click(2);
    // Compares with what there was at the start and does not just note that commands ran: the list
    // is empty again, so nothing would be lost.
    EXPECT_FALSE(commands_->HasUnsavedChanges());

    Add("a.txt", "a");
    choose(other, Answer::Cancel);
    ASSERT_EQ(person_.questionsAsked.size(), 1u);
    EXPECT_EQ(person_.questionsAsked[0].text, Utf8("Сохранить изменения в архиве «archive.quob»?"));
    EXPECT_EQ(person_.questionsAsked[0].offered, Answers::YesNoCancel);
    EXPECT_EQ(person_.questionsAsked[0].defaultAnswer, Answer::Yes);
    EXPECT_EQ(state_.Members(), Names({"a.txt"}));
    EXPECT_EQ(state_.PathText().toStdString(), archive_);
    // Cancel gives up the open and does not save either; a.txt still exists in the window alone.
    EXPECT_FALSE(Exists(archive_));

    // Yes saves, then opens.
    choose(other, Answer::Yes);
    // The save went to the path that was in the box before the choice, and the box moved on to the
    // chosen archive afterwards.
    EXPECT_EQ(ReadFile(archive_).substr(0, 5), "QUOB1");
    EXPECT_EQ(state_.Members(), Names({"x.txt"}));
    EXPECT_EQ(state_.PathText().toStdString(), other);
    EXPECT_FALSE(commands_->HasUnsavedChanges());

    // No drops the edits. Enter in the path box opens the typed archive as the dialog's answer
    // would, and the edits belong to the archive opened before it.
    commands_->cmd_Click(2);
    // The box already names the archive to be opened, so the question has to remember that the
    // edits belong to other.quob.
    state_.SetPathText(QString::fromStdString(archive_));
    person_.WillAnswerQuestion(Answer::No);
    commands_->fl_Enter();
    EXPECT_EQ(person_.questionsAsked.back().text,
              Utf8("Сохранить изменения в архиве «other.quob»?"));
    EXPECT_EQ(state_.Members(), Names({"a.txt"}));
    // After the No the deletion of x.txt must not have reached the archive it was made in.
    EXPECT_EQ(ReadFile(other), std::string(bytes, sizeof bytes - 1));

    // Nothing changed, nothing asked; a member changed by another program is a change.
    choose(other, std::nullopt);
    // Three so far: the Cancel, the Yes and the No. The last open replaced a list without edits
    // and added none.
    EXPECT_EQ(person_.questionsAsked.size(), 3u);
    EXPECT_EQ(state_.Members(), Names({"x.txt"}));
    // Written straight to the work file, with no command involved, so the change can be noticed
    // just by looking at the files.
    WriteFile(Work() + "/x.txt", "changed by an editor");
    EXPECT_TRUE(commands_->HasUnsavedChanges());

    // Yes whose save fails stays: the list keeps its edits.
    state_.SetPathText(QString::fromStdString(sources_));  // a folder: no archive goes there
    choose(archive_, Answer::Yes);
    EXPECT_FALSE(OnlyStopMessage().isEmpty());
    EXPECT_EQ(state_.Members(), Names({"x.txt"}));
    EXPECT_EQ(WorkFile("x.txt"), "changed by an editor");
    // The box keeps the path on which the save failed and does not move on to the chosen archive,
    // since the open was given up.
    EXPECT_EQ(state_.PathText().toStdString(), sources_);
}

TEST_F(CommandsTest, ClosingAsksOnlyWhenEditsWouldBeLost) {
    EXPECT_TRUE(commands_->MayClose());
    Add("a.txt", "a");
    // The order carries the test: Cancel and No leave the edits unsaved, so the next round has
    // something to ask about, and the Yes, which saves, has to come last.
    for (const auto& [answer, closes] :
         {std::pair{Answer::Cancel, false}, {Answer::No, true}, {Answer::Yes, true}}) {
        person_.WillAnswerQuestion(answer);
        EXPECT_EQ(commands_->MayClose(), closes);
    }
    EXPECT_EQ(person_.questionsAsked.size(), 3u);
    EXPECT_EQ(ReadFile(archive_).substr(0, 5), "QUOB1");
    // The Yes saved the list, so this close has nothing to ask; an answer is not queued for it
    // either.
    EXPECT_TRUE(commands_->MayClose());
    // A program that must close now asks nothing.
    Add("b.txt", "b");
    person_.Abandon();
    EXPECT_TRUE(commands_->MayClose());
    // The count has not moved although b.txt is unsaved, so the close went through without a
    // question.
    EXPECT_EQ(person_.questionsAsked.size(), 3u);
}

// --- command 6: extract -----------------------------------------------------------------

TEST_F(CommandsTest, ExtractOffersDesktopAndCopiesEveryMember) {
    // Nothing is saved in this test: extraction copies the files of the work folder and needs no
    // archive on disk, and the click runs the command even while its button is off.
    Add("a.txt", "a");
    Add("b.txt", "new b");
    const std::string existing = MakeFolder(At("out"));
    WriteFile(existing + "/b.txt", "old b");
    WriteFile(existing + "/mine.txt", "mine");

    // The first destination does not exist and lies two levels deep, so both folders have to be
    // made; the second has a b.txt that must be replaced and a file of its own that must stay.
    for (const std::string& destination : {At("fresh/nested"), existing}) {
        person_.WillAnswer(QString::fromStdString(destination));
        commands_->cmd_Click(6);
        const auto messages = person_.TakeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, Utf8("Файлы успешно распакованы!"));
        EXPECT_EQ(messages[0].icon, MessageIcon::Information);
        EXPECT_EQ(ReadFile(destination + "/a.txt"), "a");
        EXPECT_EQ(ReadFile(destination + "/b.txt"), "new b");
    }
    EXPECT_EQ(ReadFile(existing + "/mine.txt"), "mine");
    const auto& asked = person_.inputsAsked.at(0);
    EXPECT_EQ(asked.prompt, Utf8("Введите папку для распаковки:"));
    EXPECT_EQ(asked.title, Utf8("РасQUOBовка"));
    EXPECT_EQ(asked.defaultAnswer,
              QString::fromStdString(ShellSpecialFolder("4")) + Utf8("/Архив Quorvane Quob"));

    // An empty answer is a cancelled box: neither files nor a message about success.
    person_.WillAnswer(QString());
    commands_->cmd_Click(6);
    EXPECT_TRUE(person_.messages.empty());
}

TEST_F(CommandsTest, ExtractFailuresShowWhyAndLeaveWorkFolder) {
    Add("a.txt", "a");
    const Snapshot before = Take();
    WriteFile(At("plain"), "p");
    // A regular file, a path below a regular file, and the work folder itself, where source and
    // destination would be the same files.
    for (const std::string& destination : {At("plain"), At("plain/below"), Work()}) {
        person_.WillAnswer(QString::fromStdString(destination));
        commands_->cmd_Click(6);
        EXPECT_FALSE(OnlyStopMessage().isEmpty()) << destination;
        EXPECT_EQ(Take(), before);
    }
    EXPECT_EQ(ReadFile(At("plain")), "p");
}

// What no extraction may replace is found before the first file is copied: the archive in the
// path box, a FIFO or a folder in a member's place.
TEST_F(CommandsTest, ExtractRefusesBeforeCopyingWhatItMayNotReplace) {
    Add("a.txt", "a");
    // Extracted into the archive's own folder, this member would land on the archive the path box
    // names.
    Add("archive.quob", "a member named like the archive");
    Add("b.txt", "b");
    Save();
    const std::string archiveBytes = ReadFile(archive_);
    const std::string other = MakeFolder(At("other"));
    // The name a.txt sorts before the members that are in the way, so copying that went on until
    // it met the obstacle would already have replaced this content.
    WriteFile(other + "/a.txt", "old a");
    struct Case {
        const char* label;
        std::string destination;
        // Puts the obstacle in place just before its row runs, because two rows use the same
        // folder and the same name for different obstacles.
        std::function<void()> lay;
        const char* said;
    };
    const Case cases[] = {
        {"the archive's folder", Root(), [] {}, "это сам архив"},
#ifndef _WIN32
        {"a FIFO in a member's place", other,
         [&] { ASSERT_EQ(::mkfifo((other + "/b.txt").c_str(), 0600), 0); },
         "не является обычным файлом"},
#endif
        {"a folder in a member's place", other,
         [&] {
             // Clears away the FIFO of the row before; where that row is left out there is nothing
             // to remove, which is no error.
             std::filesystem::remove(other + "/b.txt");
             MakeFolder(other + "/b.txt");
         },
         "уже есть папка"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.lay();
        // Taken after the obstacle is laid, so it holds the obstacle and would show a member
        // copied before the refusal.
        const std::set<std::string> before = EntryNames(c.destination);
        person_.WillAnswer(QString::fromStdString(c.destination));
        commands_->cmd_Click(6);
        const QString said = OnlyStopMessage();
        EXPECT_TRUE(said.contains(Utf8(c.said))) << said.toStdString();
        EXPECT_EQ(EntryNames(c.destination), before);
        EXPECT_EQ(ReadFile(archive_), archiveBytes);
        EXPECT_EQ(ReadFile(other + "/a.txt"), "old a");
    }
}

// The person's files of a temporary's shape beside what the window writes stay: in the work
// folder it adds to, beside the archive it saves, and in the folder it extracts to.
TEST_F(CommandsTest, FilesOfATemporarysShapeBesideTheWindowsWritesStay) {
    const std::string out = MakeFolder(At("out"));
    // The names are made to look like temporaries, so cleaning that went by the shape of a name
    // would take these files along.
    const std::map<std::string, std::string> planted = {{".quob-abc123", "mine"},
                                                        {".quob-rle-abc123", "mine too"}};
    for (const std::string& folder : {Work(), Root(), out}) {
        for (const auto& [name, text] : planted) {
            WriteFile(folder + "/" + name, text);
        }
    }
    Add("a.txt", "a");
    Save();
    person_.WillAnswer(QString::fromStdString(out));
    commands_->cmd_Click(6);
    person_.TakeMessages();
    for (const std::string& folder : {Work(), Root(), out}) {
        for (const auto& [name, text] : planted) {
            // Tests for existence first, so that a missing file fails with its path in the
            // message.
            EXPECT_TRUE(Exists(folder + "/" + name) && ReadFile(folder + "/" + name) == text)
                << folder << "/" << name;
        }
    }
    EXPECT_EQ(ReadFile(out + "/a.txt"), "a");
}

// A stranger's link to their own folder anywhere on the way through a shared sticky folder: the
// window neither saves nor extracts through it.
TEST_F(CommandsTest, SaveAndExtractRefuseAStrangersLinkOnTheWayThroughASharedStickyFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no sticky folders and no owners of links to tell apart";
#else
    // Giving a link and its folder to another user takes root, so elsewhere the situation cannot
    // be set up.
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "needs root to make a link that belongs to another user";
    }
    const std::string shared = MakeFolder(At("tmp"));
    // Mode 01777 lets everybody write but, through the sticky bit, lets users remove just their
    // own entries, as in /tmp.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string theirs = MakeFolder(At("theirs"));
    ASSERT_EQ(::chown(theirs.c_str(), 4242, 4242), 0);
    std::filesystem::create_directory_symlink(theirs, shared + "/evil");
    // Changes the owner of the link itself; chown would follow it to the folder. The owner of the
    // link is what the refusal goes by.
    ASSERT_EQ(::lchown((shared + "/evil").c_str(), 4242, 4242), 0);
    Add("a.txt", "a");

    state_.SetPathText(QString::fromStdString(shared + "/evil/x.quob"));
    Save();
    EXPECT_TRUE(OnlyStopMessage().contains(Utf8("ссылка другого пользователя")));
    // Once the link is the destination itself and once a step on the way to a folder that does not
    // exist yet.
    for (const std::string& destination : {shared + "/evil", shared + "/evil/below"}) {
        person_.WillAnswer(QString::fromStdString(destination));
        commands_->cmd_Click(6);
        EXPECT_TRUE(OnlyStopMessage().contains(Utf8("ссылка другого пользователя"))) << destination;
    }
    // Still empty, so neither the save nor the extracts had made a file or folder behind the link
    // before they refused.
    EXPECT_EQ(EntryNames(theirs), std::set<std::string>{});
#endif
}

TEST_F(CommandsTest, ExtractIntoReadOnlyFolderShowsWhy) {
    if (const char* why = test::WhyPermissionsDoNotBind()) {
        GTEST_SKIP() << why;
    }
    Add("a.txt", "a");
    const std::string locked = MakeFolder(At("locked"));
    ::chmod(locked.c_str(), 0500);
    // The folder can be read and entered but not written to, so it is the copying that fails and
    // not the search for the destination.
    person_.WillAnswer(QString::fromStdString(locked));
    commands_->cmd_Click(6);
    ::chmod(locked.c_str(), 0700);
    EXPECT_EQ(OnlyStopMessage(), QString::fromStdString("Нет доступа к папке «" + locked +
                                                        "». Файлы не распакованы."));
}

// --- the command line -------------------------------------------------------------------

TEST_F(CommandsTest, CommandLineOpensTrimmedPathAndTakesQuotesLiterally) {
    Add("a.txt", "a");
    Save();

#ifndef _WIN32  // where a quote cannot be part of a name, and the system's parser drops them
    MainWindowState quotedState(QString{});
    FakePerson quotedPerson;
    MainWindowCommands quoted(quotedState, quotedPerson, base_);
    // The quotes stay part of the path, so it names no file: the box shows it as given, the list
    // stays empty and no message comes.
    quoted.Form_Load(QString::fromStdString("\"" + archive_ + "\""));
    EXPECT_EQ(quotedState.PathText().toStdString(), "\"" + archive_ + "\"");
    EXPECT_TRUE(quotedState.Members().isEmpty());
    EXPECT_TRUE(quotedPerson.messages.empty());
#endif

    MainWindowState plainState(QStringLiteral("initial"));
    FakePerson plainPerson;
    MainWindowCommands plain(plainState, plainPerson, base_);
    // Spaces around the path are dropped before it goes into the box, and the path then replaces
    // the text the window began with.
    plain.Form_Load(QString::fromStdString("  " + archive_ + " "));
    EXPECT_EQ(plainState.PathText().toStdString(), archive_);
    EXPECT_EQ(plainState.Members(), Names({"a.txt"}));
    EXPECT_EQ(plainState.Selected(), 0);
    EXPECT_TRUE(plainState.CommandEnabled(6));

    // Nothing but spaces trims to an empty path, which is taken as no path at all: the box keeps
    // the archive that is open.
    plain.CommandLineOpen(QStringLiteral("   "));
    EXPECT_EQ(plainState.PathText().toStdString(), archive_);
}

TEST_F(CommandsTest, IndicesOutsideTheCommandsDoNothing) {
    const Snapshot before = Take();
    // Valid commands run from 0 to 6, so these are one below, one above and one far above; they
    // are passed over without a message or an exception.
    for (int index : {-1, 7, 100}) {
        commands_->cmd_Click(index);
    }
    EXPECT_EQ(Take(), before);
    EXPECT_TRUE(person_.messages.empty());
}

}  // namespace
}  // namespace quob
