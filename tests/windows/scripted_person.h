/*
 * File and input dialogs record their request, then take the front answer of their queue, so a
 * test fills the queues in the order the dialogs will come and reads the record vectors
 * afterwards. With its queue empty, a dialog returns an empty result, as a cancel does, and
 * unexpectedDialogs tells the two apart. Messages and desktop opens need no script: they are
 * recorded and return at once.
 */
#pragma once

// The real widget person with the modal dialogs replaced by scripted answers. The progress
// window stays real, and what the screen showed at each dialog and progress step is recorded.

#include <QFileInfo>
#include <QLabel>
#include <QSize>
#include <QString>
#include <deque>
#include <vector>

#include "windows/progress.h"
#include "windows/widget_person.h"

namespace quob::test {

struct SeenMessage {
    QString text;
    MessageIcon icon;
    bool mainWindowEnabled;
};

// Without a progress window only mainWindowEnabled is measured; the other fields stay false or
// empty.
struct SeenProgress {
    bool mainWindowEnabled;
    bool progressShown;
    QSize size;
    bool frameless;
    bool boldStatus;
    QString status;
    QString item;
};

struct AskedInput {
    QString prompt;
    QString title;
    QString defaultAnswer;
};

class ScriptedPerson : public WidgetPerson {
  public:
    using WidgetPerson::WidgetPerson;

    std::deque<QString> fileAnswers;   // full paths; an empty one cancels the dialog
    std::deque<QString> inputAnswers;  // an empty one cancels the input box
    int unexpectedDialogs = 0;

    std::vector<OpenFileRequest> fileRequests;
    std::vector<AskedInput> inputsAsked;
    std::vector<SeenMessage> messages;
    std::vector<QString> openedOnDesktop;
    std::vector<SeenProgress> progressSeen;

    OpenFileAnswer ShowOpen(const OpenFileRequest& request) override {
        fileRequests.push_back(request);
        if (fileAnswers.empty()) {
            ++unexpectedDialogs;
            return {};
        }
        // Copied, not referenced: pop_front destroys the element.
        const QString path = fileAnswers.front();
        fileAnswers.pop_front();
        if (path.isEmpty()) {
            return {};
        }
        // The name is cut from the path text, so "/tmp/a.txt" gives "a.txt" whether or not the
        // file exists.
        return {path, QFileInfo(path).fileName()};
    }

    QString InputBox(const QString& prompt, const QString& title,
                     const QString& defaultAnswer) override {
        inputsAsked.push_back({prompt, title, defaultAnswer});
        if (inputAnswers.empty()) {
            ++unexpectedDialogs;
            return {};
        }
        const QString answer = inputAnswers.front();
        inputAnswers.pop_front();
        return answer;
    }

    void MsgBox(const QString& text, MessageIcon icon) override {
        // The enabled state is read during the call, since it may change once the command goes on.
        messages.push_back({text, icon, MainWindow().isEnabled()});
    }

    bool OpenWithDesktop(const QString& path) override {
        openedOnDesktop.push_back(path);
        // Reports success without launching a program.
        return true;
    }

    void ProgressItem(const QString& name) override {
        // The base call comes first, so that the labels read below already reflect this step.
        WidgetPerson::ProgressItem(name);
        const progress* window = ProgressWindow();
        if (window == nullptr) {
            progressSeen.push_back({MainWindow().isEnabled(), false, {}, false, false, {}, {}});
            return;
        }
        progressSeen.push_back({MainWindow().isEnabled(), window->isVisible(), window->size(),
                                window->windowFlags().testFlag(Qt::FramelessWindowHint),
                                window->lbl()->font().bold(), window->lbl()->text(),
                                window->L()->text()});
    }
};

}  // namespace quob::test
