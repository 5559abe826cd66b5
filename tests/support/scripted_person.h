#pragma once

// The real widget person of the windows with the modal dialogs answered from a script instead
// of shown. The progress window stays real, and what the screen showed at each dialog and
// progress step is recorded.

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "messages/ui_texts.h"
#include "tests/support/person_script.h"
#include "windows/progress.h"
#include "windows/widget_person.h"

namespace quob::test {

struct SeenMessage {
    QString text;
    MessageIcon icon;
    bool mainWindowEnabled;
    bool progressPainted;  // no progress window, or one painted since its last change
    bool busyCursor;
};

struct SeenProgress {
    bool mainWindowEnabled;
    bool progressShown;
    QSize size;
    bool frameless;
    bool boldStatus;
    QString status;
    QString item;
};

struct SeenQuestion {
    QString text;
    QString title;
    bool mainWindowEnabled;
    bool noIsDefault;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
};

struct SeenInputBox {
    QString prompt;
    QString title;
    QString defaultAnswer;
    int width;  // of the input box, as it would be shown
    bool busyCursor;
};

class ScriptedPerson : public WidgetPerson, public PersonScript {
  public:
    using WidgetPerson::WidgetPerson;

    std::vector<SeenInputBox> inputsAsked;
    std::vector<SeenMessage> messages;
    std::vector<SeenProgress> progressSeen;
    std::vector<SeenQuestion> questions;
    QStringList phasesShown;  // every status text, in order

    // Called at every progress step (item or bytes) after the step has run its events, with the
    // status line then shown, until it returns true: how a test acts while work runs.
    std::function<bool(const QString& status)> duringWork;
    // Called while the question whether to stop is up, before it is answered.
    std::function<void()> whileAskedToStop;
    // Called when the work has ended, just before the progress window goes.
    std::function<void()> atProgressEnd;

    OpenFileAnswer ShowOpen(const OpenFileRequest& request) override {
        return AnswerFileDialog(request);
    }

    bool OpenWithDesktop(const QString& path) override {
        busyWhileWorking.push_back(BusyCursorShown());
        return OpenOnDesktop(path);
    }

    // Whether the busy cursor showed while work (not a dialog) ran: at each desktop open and
    // progress step.
    std::vector<bool> busyWhileWorking;

    void ProgressBegin() override {
        WidgetPerson::ProgressBegin();
        paints_.Watch(ProgressWindow());
    }

    void ProgressPhase(const QString& statusText) override {
        phasesShown << statusText;
        WidgetPerson::ProgressPhase(statusText);
    }

    void ProgressItem(const QString& name) override {
        paints_.Changed();  // the item line gets name now
        WidgetPerson::ProgressItem(name);
        busyWhileWorking.push_back(BusyCursorShown());
        const progress* window = ProgressWindow();
        if (window == nullptr) {
            progressSeen.push_back({MainWindow().isEnabled(), false, {}, false, false, {}, {}});
            return;
        }
        progressSeen.push_back({MainWindow().isEnabled(), window->isVisible(), window->size(),
                                window->windowFlags().testFlag(Qt::FramelessWindowHint),
                                window->lbl()->font().bold(), window->lbl()->text(),
                                window->L()->text()});
        ActDuringWork();
    }

    void ProgressBytes(std::uint64_t done, std::uint64_t total) override {
        WidgetPerson::ProgressBytes(done, total);
        ActDuringWork();
    }

    void ProgressEnd() override {
        if (atProgressEnd) {
            std::exchange(atProgressEnd, nullptr)();
        }
        WidgetPerson::ProgressEnd();
    }

  protected:
    // The real dialogs are prepared by WidgetPerson; here they are answered instead of shown.
    int Exec(QDialog& dialog) override {
        if (auto* input = qobject_cast<QInputDialog*>(&dialog)) {
            inputsAsked.push_back({input->labelText(), input->windowTitle(), input->textValue(),
                                   input->width(), BusyCursorShown()});
            const std::optional<QString> answer = NextInputAnswer();
            if (!answer || answer->isEmpty()) {
                return QDialog::Rejected;
            }
            input->setTextValue(*answer);
            return QDialog::Accepted;
        }
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (box != nullptr && box->standardButtons().testFlag(QMessageBox::Yes)) {
            const QMessageBox::StandardButton defaultButton =
                box->standardButton(box->defaultButton());
            questions.push_back({box->text(), box->windowTitle(), MainWindow().isEnabled(),
                                 defaultButton == QMessageBox::No, box->standardButtons(),
                                 defaultButton});
            if (box->text() == QString::fromUtf8(texts::kStopQuestion)) {
                if (whileAskedToStop) {
                    whileAskedToStop();
                }
                return NextStopAnswer() ? QMessageBox::Yes : QMessageBox::No;
            }
            const bool withCancel = box->standardButtons().testFlag(QMessageBox::Cancel);
            switch (NextQuestionAnswer(withCancel ? Answers::YesNoCancel : Answers::YesNo)) {
                case Answer::Yes:
                    return QMessageBox::Yes;
                case Answer::No:
                    return QMessageBox::No;
                case Answer::Cancel:
                    return QMessageBox::Cancel;
            }
        }
        if (box != nullptr) {
            const MessageIcon icon = box->icon() == QMessageBox::Critical ? MessageIcon::Stop
                                     : box->icon() == QMessageBox::Warning
                                         ? MessageIcon::Warning
                                         : MessageIcon::Information;
            messages.push_back({box->text(), icon, MainWindow().isEnabled(),
                                ProgressWindow() == nullptr || !paints_.Pending(),
                                BusyCursorShown()});
            return QMessageBox::Ok;
        }
        ++unexpectedDialogs;
        return QDialog::Rejected;
    }

  private:
    void ActDuringWork() {
        const progress* window = ProgressWindow();
        if (duringWork && window != nullptr && duringWork(window->lbl()->text())) {
            duringWork = nullptr;
        }
    }

    static bool BusyCursorShown() {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    }

    // Whether the progress window's item line was painted after its text last changed.
    class PaintWatch : public QObject {
      public:
        void Watch(progress* window) {
            pending_ = false;
            if (window != nullptr) {
                window->L()->installEventFilter(this);
            }
        }
        void Changed() { pending_ = true; }
        bool Pending() const { return pending_; }

      protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                pending_ = false;
            }
            return QObject::eventFilter(watched, event);
        }

      private:
        bool pending_ = false;
    };
    PaintWatch paints_;
};

}  // namespace quob::test
