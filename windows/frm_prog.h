#pragma once

#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_commands.h"
#include "app/person.h"
#include "app/window_state.h"

class QKeyEvent;
class QKeySequence;
class QLabel;
class QLineEdit;
class QShortcut;

namespace quob {

class ArchiveFolderMemory;
class MemberList;
class SDButton;

// The main window: the path box `fl`, the member list `fl_list`, the command buttons
// `cmd(0..6)`, the compression pair `compr(0..1)` and two labels. It holds no logic of its own:
// events go to MainWindowCommands, and the widgets mirror the MainWindowState it changes.
// The commands run under the busy cursor; the choose dialog starts in the folder of the archive
// last opened or saved, kept in the person's settings. While the progress window is up, Escape
// or the close box asks whether to stop the work; a stop asked for by the close box closes the
// window once the command has returned.
class frm_prog : public QWidget {
    Q_OBJECT

  public:
    // Makes the person the commands talk to, given the window (for dialog parents and for
    // disabling it while an archive is read or written).
    using PersonFactory = std::function<std::unique_ptr<Person>(QWidget& mainWindow)>;

    // makePerson empty: real dialogs and the real progress window (WidgetPerson).
    // tempBase: the folder under which the work folder is made (see TempFolderBase).
    explicit frm_prog(PersonFactory makePerson = {}, std::string tempBase = DefaultTempBase());
    ~frm_prog() override;

    // The window's load: work folder, first button evaluation, then the archive named by
    // commandLineText (see CommandLineText), if any. Call once, after show().
    void Form_Load(const QString& commandLineText);

    void TestButtons();
    void QuobOpen();
    void compr_Click(int index);
    void cmd_Click(int index);
    void fl_list_DblClick();

    // Closes the window as the person's close would, for a logout or a termination signal: at
    // once when no command runs; otherwise the running command is abandoned (an archive read or
    // write stops and leaves every archive as it was, dialogs are cancelled) and the window
    // closes as soon as it returns. Either way the unload runs and the work folder goes.
    void CloseForTermination();

    const MainWindowState& State() const { return state_; }
    bool HasUnsavedChanges() const { return commands_->HasUnsavedChanges(); }
    // See MainWindowCommands::SetReportInterval.
    void SetReportInterval(std::chrono::milliseconds interval) {
        commands_->SetReportInterval(interval);
    }
    std::string WorkFolder() const { return commands_->WorkFolder(); }
    // Returns once the work folders given up so far (by opens and by the close) are removed.
    void WaitForRetiredWorkFolders() { commands_->WaitForRetiredWorkFolders(); }

    // The controls, for the views' own tests.
    QLineEdit* fl() const { return fl_; }
    MemberList* fl_list() const { return fl_list_; }
    SDButton* cmd(int index) const { return cmd_.at(index); }
    SDButton* compr(int index) const { return compr_.at(index); }
    QLabel* lbl(int index) const { return lbl_.at(index); }

    static std::string DefaultTempBase();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateControls();
    void ApplyStoredButtonProperties();
    void BindModel();
    void BindKeys();
    bool IsWindowKey(const QKeySequence& pressed) const;
    bool MoveWithinCompressionPair(const QObject* watched, const QKeyEvent& key);
    void RunCommandKey(int index);
    void MirrorSelection();
    void MirrorCompression();
    void MirrorCommandsEnabled();
    void AddDroppedFiles(const QStringList& paths);
    void PlaceInScreenCentre();
    // Runs one event's command, counted in commandsRunning_ (dialogs and progress steps run
    // events inside it), then closes when a termination came meanwhile.
    template <typename Command>
    void RunCommand(Command&& command);

    MainWindowState state_;
    QLineEdit* fl_ = nullptr;
    MemberList* fl_list_ = nullptr;
    std::array<SDButton*, kCommandCount> cmd_{};
    std::array<SDButton*, kCompressionCount> compr_{};
    std::array<QLabel*, 2> lbl_{};

    std::unique_ptr<Person> person_;
    std::unique_ptr<ArchiveFolderMemory> folders_;
    std::unique_ptr<MainWindowCommands> commands_;
    bool unloaded_ = false;
    int commandsRunning_ = 0;
    bool closeRequested_ = false;
    bool mirroring_ = false;
    std::vector<QShortcut*> shortcuts_;  // the selection is being put into the view, not chosen
};

}  // namespace quob
