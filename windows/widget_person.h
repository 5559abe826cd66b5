#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/person.h"

class QDialog;
class QInputDialog;

namespace quob {

class progress;

// The person at the screen, reached through real widgets: Qt's file dialog, input box and
// message box over the main window, the desktop's open action, and the progress window.
//
// While a read or write runs (ProgressBegin to ProgressEnd) the main window is disabled and the
// progress window shown; the progress calls let pending events run at least every 50 ms, so
// both windows repaint and the window system sees the program alive. Input meant for the
// disabled main window is dropped then, not kept for later, except Escape: in either window it
// asks whether to stop the work (AskToStop).
class WidgetPerson : public Person {
  public:
    // mainWindow must outlive this object.
    explicit WidgetPerson(QWidget& mainWindow);
    ~WidgetPerson() override;

    OpenFileAnswer ShowOpen(const OpenFileRequest& request) override;
    QString InputBox(const QString& prompt, const QString& title,
                     const QString& defaultAnswer) override;
    void MsgBox(const QString& text, MessageIcon icon) override;
    // "Прервать текущую операцию?" with Yes and No, No the default.
    bool ConfirmStop() override;
    Answer Question(const QString& text, Answers offered, Answer defaultAnswer) override;
    bool OpenWithDesktop(const QString& path) override;

    void ProgressBegin() override;
    void ProgressPhase(const QString& statusText) override;
    void ProgressItem(const QString& name) override;
    void ProgressBytes(std::uint64_t done, std::uint64_t total) override;
    void ProgressEnd() override;
    // Also closes the dialog or message box that is open, as its cancel would.
    void Abandon() override;

    // The progress window while a read or write runs, else null.
    progress* ProgressWindow() const { return progress_.get(); }

  protected:
    // Runs a prepared modal dialog and returns its result; tests answer here instead.
    virtual int Exec(QDialog& dialog);

    QWidget& MainWindow() const { return main_; }
    // Where a dialog goes: above the progress window while it is shown, else the main window.
    QWidget* DialogParent() const;

  private:
    void LetEventsRun(bool now);
    int Ask(QDialog& dialog);
    void WidenForText(QInputDialog& dialog, const QString& title, const QString& text);

    QWidget& main_;
    std::unique_ptr<progress> progress_;
    std::unique_ptr<QObject> escapeWatch_;  // while progress_ is shown
    QElapsedTimer sinceEvents_;
    bool mainWasActive_ = false;
    QPointer<QWidget> focusBefore_;
};

}  // namespace quob
