#include "app/main_commands.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <utility>

#include "app/archive_folder_memory.h"
#include "app/late_progress.h"
#include "app/person_observer.h"
#include "app/shell_objects.h"
#include "app/work_beside_events.h"
#include "app/work_folder.h"
#include "archive/archive.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "messages/error_texts.h"
#include "messages/member_edits.h"
#include "messages/ui_texts.h"
#include "platform/errno_error.h"
#include "platform/files.h"
#include "platform/shown_text.h"

namespace quob {
namespace {

constexpr int kChooseCommand = 0;
constexpr int kAddCommand = 1;
constexpr int kDeleteCommand = 2;
constexpr int kOpenCommand = 3;
constexpr int kRenameCommand = 4;
constexpr int kSaveCommand = 5;
constexpr int kExtractCommand = 6;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A name in a message, its control characters written out (see ShownText).
QString Quoted(const QString& name) {
    return u'«' + QString::fromStdString(ShownText(name.toStdString())) + u'»';
}

// Why name cannot become a member, or nothing (the rules the tool's add and rename follow too).
std::optional<QString> StorableNameProblem(const QString& name) {
    if (const std::optional<std::string> problem = NewMemberNameProblem(name.toStdString())) {
        return QString::fromStdString(*problem);
    }
    return std::nullopt;
}

// Splits the members of an archive into those the list shows, in list order, and those named
// with a leading ".": another system's archive can hold them, but here they are hidden files,
// which neither the list nor a save sees (quoted for a message).
void SplitMemberNames(const std::vector<std::string>& members, QStringList& listed,
                      QStringList& hidden) {
    std::vector<std::string> sorted = members;
    std::sort(sorted.begin(), sorted.end());
    listed.clear();
    hidden.clear();
    for (const std::string& name : sorted) {
        if (name.front() == '.') {
            hidden << Quoted(QString::fromStdString(name));
        } else {
            listed << QString::fromStdString(name);
        }
    }
    std::stable_sort(listed.begin(), listed.end(), MemberNameLess);
}

}  // namespace

MainWindowCommands::MainWindowCommands(MainWindowState& state, Person& person, std::string tempBase,
                                       ArchiveFolderMemory* folders)
    : state_(state), person_(person), tempBase_(std::move(tempBase)), folders_(folders) {}

MainWindowCommands::~MainWindowCommands() {
    Form_Unload();
}

void MainWindowCommands::Form_Load(const QString& commandLineText) {
    if (!work_) {
        try {
            work_ = WorkFolderLease::Create(tempBase_);
        } catch (const std::exception&) {
            // The window opens all the same; every command then says that the folder is missing.
        }
        state_.MemberModel().SetFolder(WorkFolder());
        listPath_ = state_.PathText();
    }
    InitShellObjects();
    try {
        TestButtons();
    } catch (const std::exception&) {
    }
    CommandLineOpen(commandLineText);
}

void MainWindowCommands::Form_Unload() {
    if (!work_) {
        return;
    }
    retired_.Retire(std::move(work_));
    state_.MemberModel().SetFolder(std::string());
}

void MainWindowCommands::cmd_Click(int index) {
    ShowingFailure([this, index] {
        switch (index) {
            case kChooseCommand:
                ChooseAndOpenArchive();
                break;
            case kAddCommand:
                AddFile();
                break;
            case kDeleteCommand:
                DeleteSelected();
                break;
            case kOpenCommand:
                OpenSelected();
                break;
            case kRenameCommand:
                RenameSelected();
                break;
            case kSaveCommand:
                SaveArchiveTo(state_.PathText());
                break;
            case kExtractCommand:
                ExtractToFolder();
                break;
            default:
                break;
        }
    });
}

void MainWindowCommands::ShowingFailure(const std::function<void()>& steps) {
    try {
        steps();
    } catch (const Error& failure) {
        // A stop the person asked for is no failure to tell them about.
        if (failure.number() != kErrorStopped) {
            ShowFailure(QString::fromStdString(DescribeFailure(failure)));
        }
    } catch (const std::exception& failure) {
        ShowFailure(QString::fromStdString(DescribeFailure(failure)));
    }
}

void MainWindowCommands::AddFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        if (!state_.CommandEnabled(kAddCommand)) {
            break;
        }
        ShowingFailure([this, &path] { AddChosenFile(path, QFileInfo(path).fileName()); });
    }
}

void MainWindowCommands::fl_list_DblClick() {
    cmd_Click(kOpenCommand);
}

void MainWindowCommands::QuobOpen() {
    if (!PathBoxNamesNoFile() && !MayDropChanges(listPath_)) {
        TestButtonsIgnoringFailure();
        return;
    }
    ReadPathBoxArchive();
    TestButtonsIgnoringFailure();
}

void MainWindowCommands::fl_Enter() {
    ShowingFailure([this] { OpenChosenArchive(state_.PathText(), listPath_); });
}

bool MainWindowCommands::HasUnsavedChanges() const {
    return !(CurrentMembers() == saved_);
}

SavedMembers MainWindowCommands::CurrentMembers() const {
    return SavedMembers::Of(WorkFolder(), state_.Members());
}

bool MainWindowCommands::MayDropChanges(QString savePath) {
    if (person_.Abandoned() || !HasUnsavedChanges()) {
        return true;
    }
    const QString name = QFileInfo(savePath).fileName();
    switch (person_.Question(Text(texts::kSaveChangesQuestion).arg(Quoted(name)),
                             Answers::YesNoCancel, Answer::Yes)) {
        case Answer::Yes: {
            bool saved = false;
            ShowingFailure([&] { saved = SaveArchiveTo(savePath); });
            return saved;
        }
        case Answer::No:
            return true;
        case Answer::Cancel:
            break;
    }
    return false;
}

bool MainWindowCommands::MayClose() {
    return MayDropChanges(state_.PathText());
}

// Whether the path box names no file: then an open reads nothing and changes nothing.
bool MainWindowCommands::PathBoxNamesNoFile() const {
    return NamesNoFile(state_.PathText());
}

bool MainWindowCommands::NamesNoFile(const QString& path) {
    try {
        return !IsNamedFile(path.toStdString());
    } catch (const Error&) {
        // A path the file system rejects goes on to the reader, which says what is wrong.
    }
    return false;
}

bool MainWindowCommands::ReadPathBoxArchive() {
    const std::string archivePath = state_.PathText().toStdString();
    if (PathBoxNamesNoFile()) {
        return true;
    }
    try {
        return ReadArchiveIntoNewWorkFolder(archivePath);
    } catch (const std::exception& failure) {
        ShowFailure(QString::fromStdString(DescribeFailure(failure)));
    }
    return false;
}

void MainWindowCommands::TestButtonsIgnoringFailure() {
    try {
        TestButtons();
    } catch (const std::exception&) {
    }
}

void MainWindowCommands::CommandLineOpen(const QString& commandLineText) {
    const QString path = commandLineText.trimmed();
    if (path.isEmpty()) {
        return;
    }
    state_.SetPathText(path);
    listPath_ = path;
    QuobOpen();
}

void MainWindowCommands::TestButtons() {
    for (int index = kAddCommand; index <= kExtractCommand; ++index) {
        state_.SetCommandEnabled(index, true);
    }
    const QString& path = state_.PathText();
    if (path.isEmpty()) {
        state_.SetCommandEnabled(kAddCommand, false);
    }
    if (path.isEmpty() || !IsNamedFile(path.toStdString())) {
        state_.SetCommandEnabled(kExtractCommand, false);
    }
    if (state_.MemberCount() == 0) {
        for (int index = kDeleteCommand; index <= kExtractCommand; ++index) {
            state_.SetCommandEnabled(index, false);
        }
    }
}

void MainWindowCommands::compr_Click(int index) {
    state_.SetComprCheck(0, false);
    state_.SetComprCheck(1, false);
    if (index < 0 || index >= kCompressionCount) {
        throw Error(kErrorUnknownMethodCode, {.detail = std::to_string(index)});
    }
    state_.SetComprCheck(index, true);
}

std::string MainWindowCommands::WorkFolder() const {
    return work_ ? work_->Path() : std::string();
}

// Reads into a folder of its own first, so that a failed read leaves the list and the current
// work folder untouched; only a complete read takes their place.
bool MainWindowCommands::ReadArchiveIntoNewWorkFolder(const std::string& archivePath) {
    std::unique_ptr<WorkFolderLease> fresh = WorkFolderLease::Create(tempBase_);
    const std::array<bool, kCompressionCount> comprBefore{state_.ComprCheck(0),
                                                          state_.ComprCheck(1)};
    PersonObserver observer(person_, [this](std::uint8_t methodCode) {
        try {
            compr_Click(methodCode);
        } catch (const Error&) {
            // Both buttons stay off; the reader reports the unknown method itself.
        }
    });
    const std::string freshFolder = fresh->Path();
    QStringList names;
    QStringList hidden;
    // Once the reader has checked the whole archive its members are listed, while they are still
    // being written and the window takes no input; only a failed write puts the old list back.
    const QStringList namesBefore = state_.Members();
    const int selectedBefore = state_.Selected();
    bool listedEarly = false;
    observer.SetOnMembersChecked([&](const std::vector<std::string>& members) {
        SplitMemberNames(members, names, hidden);
        state_.MemberModel().SetFolder(freshFolder);
        state_.ReplaceMembers(names);
        state_.Select(0);
        listedEarly = true;
    });
    const auto putListBack = [&] {
        if (listedEarly) {
            state_.MemberModel().SetFolder(WorkFolder());
            state_.ReplaceMembers(namesBefore);
            state_.Select(selectedBefore);
        }
    };
    try {
        // A Yes to the stop that came while the last members were written is taken too: the
        // list and the work folder have not been replaced yet.
        if (!RunBesideEvents(
                observer,
                [&](ArchiveObserver& relay) {
                    return ExtractArchive(archivePath, freshFolder, relay,
                                          ExtractedFilesAre::Scratch);
                },
                reportInterval_) ||
            person_.StopRequested()) {
            putListBack();
            fresh->RemoveAndRelease();
            if (person_.StopRequested()) {
                // Stopped, the open did not happen: the pair shows the list's method again.
                for (int index = 0; index < kCompressionCount; ++index) {
                    state_.SetComprCheck(index, comprBefore[index]);
                }
            }
            return false;
        }
    } catch (...) {
        putListBack();
        try {
            fresh->RemoveAndRelease();
        } catch (const std::exception&) {
        }
        throw;
    }
    std::unique_ptr<WorkFolderLease> previous = std::exchange(work_, std::move(fresh));
    if (!listedEarly) {
        state_.MemberModel().SetFolder(WorkFolder());
        state_.ReplaceMembers(names);
        state_.Select(0);
    }
    RememberArchiveFolder(archivePath);
    NoteSaved(archivePath, CurrentMembers());
    retired_.Retire(std::move(previous));
    if (!observer.KeptAsStored().isEmpty()) {
        QStringList quoted;
        for (const QString& name : observer.KeptAsStored()) {
            quoted << Quoted(name);
        }
        person_.MsgBox(Text(texts::kKeptAsStored).arg(quoted.join(QStringLiteral(", "))),
                       MessageIcon::Warning);
    }
    if (!hidden.isEmpty()) {
        ShowFailure(Text(texts::kHiddenMembers).arg(hidden.join(QStringLiteral(", "))));
    }
    return true;
}

void MainWindowCommands::WaitForRetiredWorkFolders() {
    retired_.WaitForAll();
}

void MainWindowCommands::ChooseAndOpenArchive() {
    const OpenFileAnswer answer =
        person_.ShowOpen({Text(texts::kChooseArchiveTitle), Text(texts::kChooseArchiveFilter),
                          QString(), folders_ ? folders_->LastFolder() : QString()});
    if (answer.fileName.isEmpty()) {
        return;
    }
    OpenChosenArchive(answer.fileName, state_.PathText());
}

void MainWindowCommands::OpenChosenArchive(const QString& chosen, QString savePath) {
    if (!NamesNoFile(chosen) && !MayDropChanges(savePath)) {
        return;
    }
    state_.SetPathText(chosen);
    listPath_ = chosen;
    if (!ReadPathBoxArchive()) {
        // The list still holds the members it held before: keep their path beside them, so that
        // a save does not write them over the file that could not be read.
        state_.SetPathText(savePath);
        listPath_ = savePath;
    }
    TestButtonsIgnoringFailure();
}

void MainWindowCommands::AddFile() {
    const OpenFileAnswer answer = person_.ShowOpen(
        {Text(texts::kAddFileTitle), Text(texts::kAddFileFilter), QString(), QString()});
    AddChosenFile(answer.fileName, answer.fileTitle);
}

void MainWindowCommands::AddChosenFile(const QString& path, const QString& name) {
    // A hidden file is not added, as it never was; a link to a file is.
    if (path.isEmpty() || name.startsWith(u'.')) {
        return;
    }
    if (!IsNamedFile(path.toStdString())) {
        // A folder or a device is passed over as it always was; a name typed in the dialog that
        // names nothing at all is said.
        if (!StatusOf(path.toStdString(), true).Exists()) {
            ShowFailure(Text(texts::kFileNotFound).arg(Quoted(path)));
        }
        return;
    }
    if (const std::optional<QString> problem = StorableNameProblem(name)) {
        ShowFailure(*problem);
        return;
    }
    // A listed name that differs only in letter case is the same member: its content is
    // replaced and it keeps its name, as a file copied over another does where names ignore case.
    const int listed = state_.IndexOfMember(name);
    const QString member = listed == kNoSelection ? name : state_.Members().at(listed);
    // The copy comes first: when it fails, no entry is left without its file.
    {
        LateProgress progress(person_, Text(texts::kAddingFile), name,
                              StatusOf(path.toStdString(), true).size, progressDelay_);
        CopyFileReplacing(path.toStdString(), MemberPath(member),
                          [&progress](std::uint64_t done) { progress.Bytes(done); });
    }
    if (listed == kNoSelection) {
        state_.AddMemberSorted(name);
        state_.Select(0);
    }
    TestButtons();
}

void MainWindowCommands::DeleteSelected() {
    const int position = state_.Selected();
    if (position == kNoSelection) {
        return;
    }
    try {
        RemoveFile(MemberPath(state_.SelectedMember()));
    } catch (const Error& error) {
        if (error.number() != ENOENT) {
            throw;  // an entry whose file is already gone is simply dropped
        }
    }
    state_.RemoveMemberAt(position);
    if (state_.MemberCount() > 0) {
        state_.Select(0);
    }
    TestButtons();
}

void MainWindowCommands::OpenSelected() {
    if (state_.Selected() == kNoSelection) {
        return;
    }
    const QString name = state_.SelectedMember();
    if (!person_.OpenWithDesktop(QString::fromStdString(MemberPath(name)))) {
        ShowFailure(Text(texts::kNoApplication).arg(Quoted(name)));
    }
}

void MainWindowCommands::RenameSelected() {
    const int position = state_.Selected();
    if (position == kNoSelection) {
        return;
    }
    const QString oldName = state_.SelectedMember();
    const QString newName =
        person_.InputBox(Text(texts::kRenamePrompt), Text(texts::kRenameTitle), oldName);
    if (newName.isEmpty() || newName == oldName) {
        return;
    }
    if (const std::optional<QString> problem = StorableNameProblem(newName)) {
        ShowFailure(*problem);
        return;
    }
    // Another entry of the same name but for letter case is taken; the entry itself may change
    // the case of its letters.
    const QStringList& members = state_.Members();
    for (int other = 0; other < members.size(); ++other) {
        if (other != position && SameMemberName(members.at(other), newName)) {
            ShowFailure(QString::fromStdString(NameTakenText(newName.toStdString())));
            return;
        }
    }
    try {
        RenameNoReplace(MemberPath(oldName), MemberPath(newName));
    } catch (const Error& error) {
        // The work folder is no concern of the person's: say what happened to the typed name.
        throw Error(error.number(), {.path = newName.toStdString()});
    }
    state_.RemoveMemberAt(position);
    state_.InsertMemberAt(position, newName);
    state_.Select(position);
}

bool MainWindowCommands::SaveArchiveTo(QString archivePath) {
    const std::string workFolder = RequireWorkFolder();
    if (archivePath.isEmpty()) {
        ShowFailure(Text(texts::kNoArchivePath));
        TestButtons();
        return false;
    }
    const std::string archive = archivePath.toStdString();
    if (!MayReplace(archive)) {
        return false;
    }
    const std::uint8_t methodCode = state_.ComprCheck(0) ? kMethodStored : kMethodRle;
    PersonObserver observer(person_, nullptr);
    observer.SetNotDone(Text(texts::kArchiveNotSaved));
    SavedMembers members = CurrentMembers();
    const bool saved = RunBesideEvents(
        observer,
        [&](ArchiveObserver& relay) {
            return CreateArchive(workFolder, archive, methodCode, relay);
        },
        reportInterval_);
    if (saved) {
        RememberArchiveFolder(archive);
        NoteSaved(archive, std::move(members));
        listPath_ = archivePath;
        if (person_.StopCameTooLate()) {
            person_.MsgBox(Text(texts::kStopTooLate), MessageIcon::Information);
        }
    }
    TestButtons();
    return saved;
}

bool MainWindowCommands::MayReplace(const std::string& path) {
    const PathStatus target = StatusOf(path, true);
    // Anything but a file is refused by the writer itself, before it writes.
    if (target.kind != PathKind::kRegular ||
        (savedArchive_ && target.IsSameFileAs(*savedArchive_))) {
        return true;
    }
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    return person_.Question(Text(texts::kReplaceQuestion).arg(Quoted(name)), Answers::YesNo,
                            Answer::No) == Answer::Yes;
}

void MainWindowCommands::NoteSaved(const std::string& archivePath, SavedMembers members) {
    saved_ = std::move(members);
    savedArchive_.reset();
    try {
        savedArchive_ = StatusOf(archivePath, true);
    } catch (const Error&) {
        // Then the next save asks before it replaces the file: a question too many, nothing lost.
    }
}

void MainWindowCommands::RememberArchiveFolder(const std::string& archivePath) {
    if (folders_ != nullptr) {
        folders_->Remember(QString::fromStdString(archivePath));
    }
}

void MainWindowCommands::ExtractToFolder() {
    const QString desktop = QString::fromStdString(ShellSpecialFolder("4"));
    const QString destination =
        person_.InputBox(Text(texts::kExtractPrompt), Text(texts::kExtractTitle),
                         desktop + u'/' + Text(texts::kExtractDefaultFolderName));
    if (destination.isEmpty()) {
        return;
    }
    try {
        // The archive in the path box is the person's file: no member may take its place.
        FsoCopyFolder(RequireWorkFolder(), destination.toStdString(),
                      state_.PathText().toStdString());
    } catch (const Error& failure) {
        if (failure.number() <= 0) {
            throw;  // its text says what did not happen
        }
        // One of the system's own: say whether anything was copied.
        const QString failed = QDir::cleanPath(QString::fromStdString(failure.facts().path));
        const QString into = QDir::cleanPath(destination);
        const bool nothingCopied = into == failed || into.startsWith(failed + u'/');
        ShowFailure(QString::fromStdString(DescribeError(failure)) + u' ' +
                    Text(nothingCopied ? texts::kFilesNotExtracted : texts::kNotAllExtracted));
        return;
    }
    person_.MsgBox(Text(texts::kExtractDone), MessageIcon::Information);
}

std::string MainWindowCommands::RequireWorkFolder() const {
    if (!work_) {
        throw Error(kErrorWorkFolderMissing, {.path = tempBase_});
    }
    return work_->Path();
}

std::string MainWindowCommands::MemberPath(const QString& name) const {
    return JoinPath(RequireWorkFolder(), name.toStdString());
}

void MainWindowCommands::ShowFailure(const QString& description) {
    if (person_.Abandoned()) {
        return;
    }
    person_.MsgBox(QString::fromStdString(ShownText(description.toStdString())), MessageIcon::Stop);
}

}  // namespace quob
