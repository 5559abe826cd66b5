/*
 * Plays the user in tests. A test first queues answers; the code under test then asks through the
 * Person interface, where a question is recorded before its answer is taken from the front of the
 * queue. Afterwards the test reads the records. A question with no answer queued fails the test
 * but still gets an empty answer.
 */
#pragma once

// A person who answers from a script and remembers what was asked and shown.

#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <string>
#include <vector>

#include "app/person.h"

namespace quob::testing {

struct ShownMessage {
    QString text;
    MessageIcon icon;
};

struct AskedInput {
    QString prompt;
    QString title;
    QString defaultAnswer;
};

class FakePerson : public Person {
  public:
    std::deque<OpenFileAnswer> openAnswers;
    std::deque<QString> inputAnswers;
    bool desktopTakesFiles = true;

    std::vector<OpenFileRequest> openRequests;
    std::vector<AskedInput> inputsAsked;
    std::vector<ShownMessage> messages;
    std::vector<QString> openedOnDesktop;
    std::vector<std::string> progress;  // "begin", "phase:<text>", "end"

    OpenFileAnswer ShowOpen(const OpenFileRequest& request) override {
        openRequests.push_back(request);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. The test runs on after it, so the check below must keep front() off an empty
        // deque.
        EXPECT_FALSE(openAnswers.empty()) << "unexpected file dialog";
        if (openAnswers.empty()) {
            return {};
        }
        OpenFileAnswer answer = openAnswers.front();
        openAnswers.pop_front();
        return answer;
    }

    QString InputBox(const QString& prompt, const QString& title,
                     const QString& defaultAnswer) override {
        inputsAsked.push_back({prompt, title, defaultAnswer});
        EXPECT_FALSE(inputAnswers.empty()) << "unexpected input box";
        if (inputAnswers.empty()) {
            return {};
        }
        QString answer = inputAnswers.front();
        inputAnswers.pop_front();
        return answer;
    }

    void MsgBox(const QString& text, MessageIcon icon) override {
        messages.push_back({text, icon});
    }

    bool OpenWithDesktop(const QString& path) override {
        openedOnDesktop.push_back(path);
        return desktopTakesFiles;
    }

    void ProgressBegin() override { progress.push_back("begin"); }
    void ProgressPhase(const QString& statusText) override {
        progress.push_back("phase:" + statusText.toStdString());
    }
    void ProgressItem(const QString&) override {}
    void ProgressBytes(std::uint64_t, std::uint64_t) override {}
    void ProgressEnd() override { progress.push_back("end"); }

    // Answers the next file dialog with path, its title being the last part of path.
    void WillChooseFile(const std::string& path) {
        const QString full = QString::fromStdString(path);
        // Section -1 is the text after the last slash: "/home/a/x.quob" gives "x.quob", and a name
        // without a slash is kept whole.
        openAnswers.push_back({full, full.section(u'/', -1)});
    }
    // Cancelling is an answer with empty fields. It must still be queued, because an empty queue
    // counts as an unexpected dialog.
    void WillCancelFileDialog() { openAnswers.push_back({}); }
    void WillAnswer(const QString& answer) { inputAnswers.push_back(answer); }

    // Leaves the record empty, so a later call returns just the messages shown since this one.
    std::vector<ShownMessage> TakeMessages() { return std::exchange(messages, {}); }
};

}  // namespace quob::testing
