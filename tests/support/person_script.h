#pragma once

// What a scripted person does, shared by the fake person of the commands and the scripted
// widget person of the windows: it answers file dialogs and input boxes from queues, in order,
// answers whether to stop, counts the dialogs the script did not expect, and notes what the desktop
// was asked to open.

#include <QString>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/person.h"

namespace quob::test {

class PersonScript {
  public:
    std::deque<QString> fileAnswers;     // full paths; an empty one cancels the dialog
    std::deque<QString> inputAnswers;    // an empty one cancels the input box
    std::deque<bool> stopAnswers;        // whether to stop, when asked
    std::deque<Answer> questionAnswers;  // to the other questions (replace, save changes)
    bool desktopTakesFiles = true;
    int unexpectedDialogs = 0;

    std::vector<OpenFileRequest> fileRequests;
    std::vector<QString> openedOnDesktop;
    int stopQuestions = 0;

    void WillChooseFile(const QString& path) { fileAnswers.push_back(path); }
    void WillChooseFile(const std::string& path) { WillChooseFile(QString::fromStdString(path)); }
    void WillCancelFileDialog() { fileAnswers.push_back({}); }
    void WillAnswer(const QString& answer) { inputAnswers.push_back(answer); }
    void WillAnswerStop(bool stop) { stopAnswers.push_back(stop); }
    void WillAnswerQuestion(Answer answer) { questionAnswers.push_back(answer); }

  protected:
    // Takes the next file answer for request: the path and its last part, or nothing chosen.
    OpenFileAnswer AnswerFileDialog(const OpenFileRequest& request) {
        fileRequests.push_back(request);
        const std::optional<QString> path = Next(fileAnswers);
        if (!path || path->isEmpty()) {
            return {};
        }
        return {*path, path->section(u'/', -1)};
    }

    // The next input box answer; nullopt when the script has none left.
    std::optional<QString> NextInputAnswer() { return Next(inputAnswers); }

    // The next answer to whether to stop; No when the script has none left.
    bool NextStopAnswer() {
        ++stopQuestions;
        if (stopAnswers.empty()) {
            ++unexpectedDialogs;
            return false;
        }
        const bool stop = stopAnswers.front();
        stopAnswers.pop_front();
        return stop;
    }

    // The next answer to a question other than whether to stop; what closing the box gives when
    // the script has none left.
    Answer NextQuestionAnswer(Answers offered) {
        if (questionAnswers.empty()) {
            ++unexpectedDialogs;
            return offered == Answers::YesNoCancel ? Answer::Cancel : Answer::No;
        }
        const Answer answer = questionAnswers.front();
        questionAnswers.pop_front();
        return answer;
    }

    bool OpenOnDesktop(const QString& path) {
        openedOnDesktop.push_back(path);
        return desktopTakesFiles;
    }

  private:
    std::optional<QString> Next(std::deque<QString>& answers) {
        if (answers.empty()) {
            ++unexpectedDialogs;
            return std::nullopt;
        }
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace quob::test
