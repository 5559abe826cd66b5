#include "windows/widget_person.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>
#include <functional>
#include <utility>

#include "messages/ui_texts.h"
#include "platform/desktop_open.h"
#include "windows/progress.h"

namespace quob {
namespace {

// Often enough that a window repaints well within 100 ms; rarely enough to cost nothing.
constexpr qint64 kEventIntervalMs = 50;
// Frame, text margins and cursor of a line edit, in pixels.
constexpr int kTextBoxFraming = 16;
// Beside a title, what a title bar holds: the window's icon and its buttons, in pixels.
constexpr int kTitleBarExtras = 140;

// Escape pressed in either of two windows, wherever the keyboard is in them.
class EscapeWatch : public QObject {
  public:
    EscapeWatch(const QWidget& first, const QWidget& second, std::function<void()> onEscape)
        : first_(first), second_(second), onEscape_(std::move(onEscape)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) {
            return false;
        }
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        if (window != &first_ && window != &second_) {
            return false;
        }
        onEscape_();
        return true;
    }

  private:
    const QWidget& first_;
    const QWidget& second_;
    std::function<void()> onEscape_;
};

}  // namespace

WidgetPerson::WidgetPerson(QWidget& mainWindow) : main_(mainWindow) {}

WidgetPerson::~WidgetPerson() = default;

OpenFileAnswer WidgetPerson::ShowOpen(const OpenFileRequest& request) {
    if (Abandoned()) {
        return {};
    }
    QFileDialog dialog(DialogParent(), request.dialogTitle);
    if (!request.folder.isEmpty()) {
        dialog.setDirectory(request.folder);
    }
    // Like the classic open dialog, a typed name need not exist yet: choosing a new archive
    // path and saving to it is how an archive is started.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(FileDialogNameFilters(request.filter));
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    }
    if (Ask(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    const QString path = dialog.selectedFiles().constFirst();
    return {path, QFileInfo(path).fileName()};
}

QString WidgetPerson::InputBox(const QString& prompt, const QString& title,
                               const QString& defaultAnswer) {
    if (Abandoned()) {
        return {};
    }
    QInputDialog dialog(DialogParent());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(defaultAnswer);
    WidenForText(dialog, title, defaultAnswer);
    return Ask(dialog) == QDialog::Accepted ? dialog.textValue() : QString();
}

// Wide enough to show the whole title and the whole default answer (a long member name or path),
// but never wider than the screen. Title bars show the title in a bold face, as a rule.
void WidgetPerson::WidenForText(QInputDialog& dialog, const QString& title, const QString& text) {
    auto* box = dialog.findChild<QLineEdit*>();
    if (box == nullptr) {
        return;
    }
    const int usual = dialog.sizeHint().width();
    // Beside the text: the box's frame and margins, the dialog's margins, room for the cursor.
    const int around = usual - box->sizeHint().width() + kTextBoxFraming;
    QFont titleFont = dialog.font();
    titleFont.setBold(true);
    const int forTitle = QFontMetrics(titleFont).horizontalAdvance(title) + kTitleBarExtras;
    const int wanted = std::max(box->fontMetrics().horizontalAdvance(text) + around, forTitle);
    const QScreen* screen = DialogParent()->screen();
    const int screenWidth = screen != nullptr ? screen->availableGeometry().width() : wanted;
    dialog.resize(std::min(std::max(usual, wanted), screenWidth), dialog.sizeHint().height());
}

void WidgetPerson::MsgBox(const QString& text, MessageIcon icon) {
    if (Abandoned()) {
        return;
    }
    // A message during a read or write comes over the progress window: paint it first, so it
    // does not stand behind the box unpainted.
    if (progress_ != nullptr && progress_->isVisible()) {
        progress_->repaint();
    }
    const QMessageBox::Icon shown = icon == MessageIcon::Stop      ? QMessageBox::Critical
                                    : icon == MessageIcon::Warning ? QMessageBox::Warning
                                                                   : QMessageBox::Information;
    QMessageBox box(shown, QString::fromUtf8(kMessageTitle), text, QMessageBox::Ok, DialogParent());
    Ask(box);
}

bool WidgetPerson::ConfirmStop() {
    return Question(QString::fromUtf8(texts::kStopQuestion), Answers::YesNo, Answer::No) ==
           Answer::Yes;
}

Answer WidgetPerson::Question(const QString& text, Answers offered, Answer defaultAnswer) {
    const bool withCancel = offered == Answers::YesNoCancel;
    const Answer closed = withCancel ? Answer::Cancel : Answer::No;
    if (Abandoned()) {
        return closed;
    }
    if (progress_ != nullptr && progress_->isVisible()) {
        progress_->repaint();
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) {
        buttons |= QMessageBox::Cancel;
    }
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kMessageTitle), text, buttons,
                    DialogParent());
    const auto button = [](Answer answer) {
        return answer == Answer::Yes  ? QMessageBox::Yes
               : answer == Answer::No ? QMessageBox::No
                                      : QMessageBox::Cancel;
    };
    // The default button also takes the keyboard, so Enter gives it and Space too.
    box.setDefaultButton(button(defaultAnswer));
    box.setEscapeButton(button(closed));
    switch (Ask(box)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return closed;
    }
}

int WidgetPerson::Ask(QDialog& dialog) {
    // The person is asked, not kept waiting: no busy cursor over a dialog.
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    if (busy) {
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    const int result = Exec(dialog);
    if (busy) {
        QGuiApplication::restoreOverrideCursor();
    }
    return result;
}

int WidgetPerson::Exec(QDialog& dialog) {
    return dialog.exec();
}

bool WidgetPerson::OpenWithDesktop(const QString& path) {
    return quob::OpenWithDesktop(path.toStdString());
}

void WidgetPerson::ProgressBegin() {
    mainWasActive_ = main_.isActiveWindow();
    focusBefore_ = main_.focusWidget();
    main_.setEnabled(false);
    progress_ = std::make_unique<progress>();
    progress_->ShowCentred(&main_);
    progress_->repaint();
    escapeWatch_ = std::make_unique<EscapeWatch>(main_, *progress_, [this] { AskToStop(); });
    LetEventsRun(true);
}

void WidgetPerson::ProgressPhase(const QString& statusText) {
    if (progress_) {
        progress_->SetStatus(statusText);
        LetEventsRun(true);
    }
}

void WidgetPerson::ProgressItem(const QString& name) {
    if (progress_) {
        progress_->Label(name);
        LetEventsRun(false);
    }
}

void WidgetPerson::ProgressBytes(std::uint64_t done, std::uint64_t total) {
    if (progress_) {
        progress_->SetBytes(done, total);
        LetEventsRun(false);
    }
}

void WidgetPerson::ProgressEnd() {
    escapeWatch_.reset();
    progress_.reset();
    main_.setEnabled(true);
    // The keyboard goes back where it was: disabling the window took the focus off its widget.
    if (mainWasActive_ && !main_.isActiveWindow()) {
        main_.activateWindow();
    }
    if (focusBefore_ != nullptr && focusBefore_->isEnabled() && main_.focusWidget() == nullptr) {
        focusBefore_->setFocus(Qt::ActiveWindowFocusReason);
    }
    focusBefore_.clear();
}

void WidgetPerson::Abandon() {
    Person::Abandon();
    // Dialogs can stack (a message over a dialog); each close ends the innermost one's loop.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (!modal->close()) {
            break;
        }
        modal->hide();
    }
}

QWidget* WidgetPerson::DialogParent() const {
    return progress_ ? static_cast<QWidget*>(progress_.get()) : &main_;
}

// All events run, input included: the main window is disabled, so input meant for it is
// dropped at once. Holding input back instead would replay a click on a button after the work,
// when the window takes input again, and start a command nobody asked for then.
void WidgetPerson::LetEventsRun(bool now) {
    if (now || !sinceEvents_.isValid() || sinceEvents_.elapsed() >= kEventIntervalMs) {
        QCoreApplication::processEvents();
        sinceEvents_.start();
    }
}

}  // namespace quob
