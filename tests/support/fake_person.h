/*
 * Joins the Person interface to the answer queues of PersonScript. A test fills the queues first;
 * the code under test then calls the overrides, which note what they were given and take the front
 * answer. A missing file, input or question answer fails the test through an EXPECT, which does
 * not end the call, so a fallback answer is still returned and the work goes on.
 */
#pragma once

// A person for the commands that answers from a script and remembers what was asked and shown;
// a dialog the script did not expect fails the test.

#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "app/person.h"
#include "tests/support/person_script.h"

namespace quob::test {

struct ShownMessage {
    QString text;
    MessageIcon icon;
};

struct AskedQuestion {
    QString text;
    Answers offered;
    Answer defaultAnswer;
};

struct AskedInput {
    QString prompt;
    QString title;
    QString defaultAnswer;
};

class FakePerson : public Person, public PersonScript {
  public:
    std::vector<AskedInput> inputsAsked;
    std::vector<ShownMessage> messages;
    std::vector<AskedQuestion> questionsAsked;
    std::vector<std::string> progress;  // "begin", "phase:<text>", "end"
    bool stopsTheWork = false;          // asks to stop as soon as the work shows its phase

    OpenFileAnswer ShowOpen(const OpenFileRequest& request) override {
        // The check must come before the answer is taken: with one answer queued, a check made
        // afterwards would find the queue empty and fail.
        EXPECT_FALSE(fileAnswers.empty()) << "unexpected file dialog";
        return AnswerFileDialog(request);
    }

    QString InputBox(const QString& prompt, const QString& title,
                     const QString& defaultAnswer) override {
        inputsAsked.push_back({prompt, title, defaultAnswer});
        EXPECT_FALSE(inputAnswers.empty()) << "unexpected input box";
        // A missing answer and a scripted cancel both reach the caller as an empty string.
        return NextInputAnswer().value_or(QString());
    }

    void MsgBox(const QString& text, MessageIcon icon) override {
        messages.push_back({text, icon});
    }

    bool OpenWithDesktop(const QString& path) override { return OpenOnDesktop(path); }
    bool ConfirmStop() override { return NextStopAnswer(); }
    Answer Question(const QString& text, Answers offered, Answer defaultAnswer) override {
        questionsAsked.push_back({text, offered, defaultAnswer});
        EXPECT_FALSE(questionAnswers.empty()) << "unexpected question: " << text.toStdString();
        return NextQuestionAnswer(offered);
    }

    void ProgressBegin() override { progress.push_back("begin"); }
    void ProgressPhase(const QString& statusText) override {
        progress.push_back("phase:" + statusText.toStdString());
        // The phase is noted first, so progress shows where the stop was asked for. The request is
        // repeated at each later phase while the flag stays set.
        if (stopsTheWork) {
            RequestStop();
        }
    }
    void ProgressItem(const QString&) override {}
    void ProgressBytes(std::uint64_t, std::uint64_t) override {}
    void ProgressEnd() override { progress.push_back("end"); }

    // Leaves messages empty, so the next check sees only what was shown since.
    std::vector<ShownMessage> TakeMessages() { return std::exchange(messages, {}); }
};

}  // namespace quob::test
