#pragma once

// The main window's behaviour without the window: its load and unload, the seven command
// buttons, the list's double-click, the compression pair and the enabled flags. The window
// forwards its events here and mirrors the MainWindowState into its widgets.

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/folder_retirement.h"
#include "app/person.h"
#include "app/saved_members.h"
#include "app/window_state.h"
#include "app/work_beside_events.h"
#include "platform/files.h"

namespace quob {

class ArchiveFolderMemory;
class WorkFolderLease;

class MainWindowCommands {
  public:
    // tempBase: the folder under which work folders are made (see TempFolderBase).
    // state, person and folders must outlive this object. folders, when given, remembers the
    // folder of each archive opened or saved, and the choose dialog starts there.
    MainWindowCommands(MainWindowState& state, Person& person, std::string tempBase,
                       ArchiveFolderMemory* folders = nullptr);
    ~MainWindowCommands();
    MainWindowCommands(const MainWindowCommands&) = delete;
    MainWindowCommands& operator=(const MainWindowCommands&) = delete;

    // The window's load: creates this instance's work folder (owner-only, under a lock that
    // tells other instances it is alive), makes the shell objects afresh, evaluates the
    // buttons, then opens commandLineText (see CommandLineText) as an archive when not empty.
    // Every step runs even when an earlier one failed; nothing is shown for a failure here.
    void Form_Load(const QString& commandLineText);

    // The window's unload: the work folder is removed with everything in it and its lock given
    // up, so a folder that could not be removed is cleaned at a later start. Shows nothing. The
    // removal runs in the background, so that a window closes at once however many members it
    // held; it is done when WaitForRetiredWorkFolders returns, and at the latest when this
    // object is destroyed.
    void Form_Unload();

    // Runs command index 0..6 (choose and open, add, delete, open, rename, save, extract);
    // other indices do nothing. A failing step ends the command with a message box (stop icon)
    // holding the failure's description; the work folder, the list and the archive are then
    // as they were before the failing step, and consistent with each other. Command 0 puts the
    // chosen path into the path box, and puts the previous text back when the archive there
    // cannot be read, since the list then still holds the previous members.
    // Nothing of the person's is lost without their word: a save onto an existing file other than
    // the archive last opened or saved here asks whether to replace it (No changes nothing), and
    // opening an archive while the list holds unsaved edits asks whether to save them first
    // (MayDropChanges).
    void cmd_Click(int index);

    // Enter in the path box: what command 0 does once its dialog returns the path box's text.
    // The archive last opened or saved (or the path the box had before the person typed) is the
    // one the unsaved edits are saved to on Yes.
    void fl_Enter();

    // Whether the list and the members' files differ from what the last open or save left
    // (a new window's empty list counts as saved).
    bool HasUnsavedChanges() const;

    // Asks, when there are unsaved changes, «Сохранить изменения в архиве «NAME»?» with Yes, No
    // and Cancel: Yes saves to savePath as command 5 would and returns whether the save succeeded,
    // No returns true, Cancel false. Without changes nothing is asked and it returns true. A
    // failure is shown and returns false. Never throws.
    bool MayDropChanges(QString savePath);
    // The window's close: MayDropChanges for the path box's archive. Nothing is asked once the
    // program must close (Person::Abandoned).
    bool MayClose();

    // Adds the files at paths one after the other, each exactly as command 1 adds the file
    // chosen in its dialog: checked, copied into the work folder, listed, the first entry
    // selected, or refused with a message. A failure ends that file's add with its message
    // box; the next file goes on. Stops when cmd(1) is disabled. Never throws.
    void AddFiles(const QStringList& paths);

    // Runs command 3 whatever the open button's Enabled flag; with nothing selected it does
    // nothing.
    void fl_list_DblClick();

    // Opens the archive named in the path box (after MayDropChanges for the list's own archive,
    // when there is one to read): the reader fills a new work folder, which then
    // takes the old one's place (WorkFolder() changes). Only a complete read replaces the list
    // and the work folder; after a failure (shown by the reader) both are exactly as they were.
    // The compression pair shows the method the reader found, even when the read then fails,
    // unless the person stopped it (Person::RequestStop): then it too is as it was.
    // Members named with a leading "." are read but, being hidden files here, neither listed nor
    // saved: a message names them. Members kept as stored because they are not consistent
    // streams are named in one warning after the open. A path box naming no ordinary file
    // opens nothing and says nothing. Ends with TestButtons. Never throws.
    void QuobOpen();

    // Puts the trimmed text into the path box and opens it, unless it is empty. Never throws.
    void CommandLineOpen(const QString& commandLineText);

    // Enables cmd(1)..cmd(6), then disables cmd(1) for an empty path box, cmd(6) unless an
    // ordinary file exists at the path box's path, and cmd(2)..cmd(6) for an empty list.
    // cmd(0) is never touched. Throws when the existence test fails (states of steps so far kept).
    void TestButtons();

    // Clears both compression buttons, then turns compr(index) on. An index other than 0 or 1
    // throws quob::Error after both were cleared (a later save then uses method 1).
    void compr_Click(int index);

    // How long a file copy of the add runs before its progress is shown (half a second unless
    // set otherwise).
    void SetProgressDelay(std::chrono::milliseconds delay) { progressDelay_ = delay; }
    // How often an archive read or write reports its progress to the person at most (see
    // RunBesideEvents); zero: every item and byte count.
    void SetReportInterval(std::chrono::milliseconds interval) { reportInterval_ = interval; }

    // The work folder's absolute path, without a trailing "/"; empty while there is none
    // (before Form_Load, after Form_Unload, or when it could not be created).
    std::string WorkFolder() const;

    // Returns once the work folders replaced by earlier opens, or given up by the unload, are
    // removed; they go in the background so that a large one does not hold up the window.
    void WaitForRetiredWorkFolders();

  private:
    void ChooseAndOpenArchive();
    // Opens chosen as command 0 does once its dialog returned it; savePath is where unsaved
    // edits go on Yes, and what the path box shows again when chosen cannot be read.
    void OpenChosenArchive(const QString& chosen, QString savePath);
    void AddFile();
    // Steps 2 to 5 of the add for the file at path, to be listed under name.
    void AddChosenFile(const QString& path, const QString& name);
    void DeleteSelected();
    void OpenSelected();
    void RenameSelected();
    // Command 5 onto archivePath; true when the archive was written.
    bool SaveArchiveTo(QString archivePath);
    // Whether the save may put an archive at path: asks before replacing another file.
    bool MayReplace(const std::string& path);
    // The list and work folder just opened or saved as archivePath are the saved state.
    void NoteSaved(const std::string& archivePath, SavedMembers members);
    SavedMembers CurrentMembers() const;
    void RememberArchiveFolder(const std::string& archivePath);
    void ExtractToFolder();
    // False when an archive was there but could not be read (the failure has been shown).
    bool ReadPathBoxArchive();
    bool PathBoxNamesNoFile() const;
    static bool NamesNoFile(const QString& path);
    bool ReadArchiveIntoNewWorkFolder(const std::string& archivePath);
    void TestButtonsIgnoringFailure();
    std::string RequireWorkFolder() const;
    std::string MemberPath(const QString& name) const;
    void ShowFailure(const QString& description);
    // Runs steps; a failure ends them with a message box holding its description.
    void ShowingFailure(const std::function<void()>& steps);

    MainWindowState& state_;
    Person& person_;
    std::string tempBase_;
    ArchiveFolderMemory* folders_;
    std::chrono::milliseconds progressDelay_{500};
    std::chrono::milliseconds reportInterval_ = kReportInterval;
    FolderRetirement retired_;
    std::unique_ptr<WorkFolderLease> work_;
    // What the last open or save left, and the archive file it read or wrote.
    SavedMembers saved_;
    std::optional<PathStatus> savedArchive_;
    // The path box's text that belongs to the list: set by the commands, by a save and by the
    // load, not by the person's typing.
    QString listPath_;
};

}  // namespace quob
