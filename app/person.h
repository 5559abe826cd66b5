#pragma once

// Everything a command needs from the person at the screen. The window implements it with
// real dialogs; tests implement it with scripted answers.

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

namespace quob {

// Every message box carries this title; messages have only an OK button.
inline constexpr const char* kMessageTitle = "quob2";

enum class MessageIcon { Stop, Warning, Information };

enum class Answer { Yes, No, Cancel };
enum class Answers { YesNo, YesNoCancel };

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

    // Modal question titled kMessageTitle, with Yes and No, or Yes, No and Cancel; the default
    // answer has the keyboard when it opens. Returns the answer; closing the box is Cancel where
    // it is offered, else No.
    virtual Answer Question(const QString& text, Answers offered, Answer defaultAnswer) = 0;

    // The person chose to stop the work in progress: it ends at its next progress step, leaving
    // every archive and the work folder as they were before the command, and says nothing of it.
    // Dialogs and messages go on as usual. Cleared when the next work begins. Returns false when
    // the work has passed its point of no return: then it goes on to its end.
    bool RequestStop() {
        int stage = kWorking;
        return stage_.compare_exchange_strong(stage, kStopping) || stage == kStopping;
    }
    void ClearStopRequest() {
        stage_ = kWorking;
        stopCameTooLate_ = false;
    }
    // A stop was asked for, or the program is closing (Abandon).
    bool StopRequested() const { return stage_ == kStopping || abandoned_; }

    // Called by the work (on any thread) just before the step that cannot be undone, such as an
    // archive taking its name: from then on no stop is taken. False when a stop came first, and
    // the work must stop instead.
    bool PassPointOfNoReturn() {
        int stage = kWorking;
        return stage_.compare_exchange_strong(stage, kCommitted) || stage == kCommitted;
    }
    bool PastPointOfNoReturn() const { return stage_ == kCommitted; }
    // The person said Yes to the stop after the work had passed its point of no return: the work
    // was done all the same, and the person must be told once it has ended.
    bool StopCameTooLate() const { return stopCameTooLate_; }

    // Asks (unless a stop is already under way, or it is too late to stop: then nothing is asked)
    // and requests the stop on Yes; returns whether the work in progress is to stop.
    bool AskToStop() {
        if (StopRequested()) {
            return true;
        }
        if (PastPointOfNoReturn() || !ConfirmStop()) {
            return false;
        }
        if (RequestStop()) {
            return true;
        }
        stopCameTooLate_ = true;
        return false;
    }

    // The program must close now (a logout, a termination signal): the archive read or write in
    // progress stops at its next progress step, leaving every archive as it was; dialogs answer
    // as if cancelled and messages are no longer shown.
    virtual void Abandon() { abandoned_ = true; }
    bool Abandoned() const { return abandoned_; }

  private:
    enum Stage : int { kWorking, kStopping, kCommitted };

    // Atomic: work running beside the window's thread looks at them at its progress steps.
    std::atomic<bool> abandoned_ = false;
    std::atomic<int> stage_ = kWorking;
    std::atomic<bool> stopCameTooLate_ = false;
};

// Turns the dialog filter "description|pattern|description|pattern" into name filters for a
// Qt file dialog, e.g. "Любой файлик|*.*" -> "Любой файлик (*)". "*.*" becomes "*" because
// here a name need not hold a dot; a description that already ends in "(pattern)" is kept.
QStringList FileDialogNameFilters(const QString& filter);

}  // namespace quob
