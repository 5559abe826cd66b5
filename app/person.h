#pragma once

// Everything a command needs from the person at the screen. The window implements it with
// real dialogs; tests implement it with scripted answers.

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

namespace quob {

// Every message box carries this title and only an OK button.
inline constexpr const char* kMessageTitle = "quob2";

enum class MessageIcon { Stop, Warning, Information };

// The file-open dialog's inputs. filter holds "description|pattern" pairs separated by "|",
// patterns separated by ";" (see FileDialogNameFilters for Qt's form).
struct OpenFileRequest {
    QString dialogTitle;
    QString filter;
    QString fileName;  // initial file name
    QString folder;    // where the dialog starts; empty: wherever the dialog likes
};

struct OpenFileAnswer {
    QString fileName;   // the chosen file's full path; empty when the person cancelled
    QString fileTitle;  // the chosen file's name without its folder
};

class Person {
  public:
    virtual ~Person() = default;

    // Modal file-open dialog.
    virtual OpenFileAnswer ShowOpen(const OpenFileRequest& request) = 0;

    // Modal input box with OK and Cancel; returns the answer, empty on Cancel.
    virtual QString InputBox(const QString& prompt, const QString& title,
                             const QString& defaultAnswer) = 0;

    // Modal message box titled kMessageTitle.
    virtual void MsgBox(const QString& text, MessageIcon icon) = 0;

    // Asks the desktop to open path with the application it associates with the file's type,
    // without waiting for it. Returns false when no application took the file.
    virtual bool OpenWithDesktop(const QString& path) = 0;

    // Progress of an archive read or write. Between ProgressBegin and ProgressEnd the main
    // window takes no input; ProgressEnd comes after success and failure alike.
    virtual void ProgressBegin() = 0;
    virtual void ProgressPhase(const QString& statusText) = 0;
    virtual void ProgressItem(const QString& name) = 0;
    virtual void ProgressBytes(std::uint64_t done, std::uint64_t total) = 0;
    virtual void ProgressEnd() = 0;

    // Asks whether to stop the work in progress (an archive read or write, a long copy), with
    // Yes and No; true to stop. Asked while the progress is shown, never by the commands.
    virtual bool ConfirmStop() = 0;

    // The person chose to stop the work in progress: it ends at its next progress step, leaving
    // every archive and the work folder as they were before the command, and says nothing of it.
    // Dialogs and messages go on as usual. Cleared when the next work begins.
    void RequestStop() { stopRequested_ = true; }
    void ClearStopRequest() { stopRequested_ = false; }
    // A stop was asked for, or the program is closing (Abandon).
    bool StopRequested() const { return stopRequested_ || abandoned_; }
    // Asks (unless a stop is already under way) and requests the stop on Yes; returns whether
    // the work in progress is to stop.
    bool AskToStop() {
        if (!StopRequested()) {
            if (!ConfirmStop()) {
                return false;
            }
            RequestStop();
        }
        return true;
    }

    // The program must close now (a logout, a termination signal): the archive read or write in
    // progress stops at its next progress step, leaving every archive as it was; dialogs answer
    // as if cancelled and messages are no longer shown.
    virtual void Abandon() { abandoned_ = true; }
    bool Abandoned() const { return abandoned_; }

  private:
    // Atomic: work running beside the window's thread looks at them at its progress steps.
    std::atomic<bool> abandoned_ = false;
    std::atomic<bool> stopRequested_ = false;
};

// Turns the dialog filter "description|pattern|description|pattern" into name filters for a
// Qt file dialog, e.g. "Любой файлик|*.*" -> "Любой файлик (*)". "*.*" becomes "*" because
// here a name need not hold a dot; a description that already ends in "(pattern)" is kept.
QStringList FileDialogNameFilters(const QString& filter);

}  // namespace quob
