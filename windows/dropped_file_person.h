#pragma once

#include <optional>

#include "app/person.h"

namespace quob {

// Passes everything on to another person, except that the next file dialog can be answered in
// advance: a file dropped onto the list then goes through the add command exactly as if it
// had been chosen in that command's dialog.
class DroppedFilePerson : public Person {
  public:
    // person must outlive this object.
    explicit DroppedFilePerson(Person& person) : person_(person) {}

    // The next ShowOpen returns path (and its file name) without asking; Forget drops an
    // answer that was not used.
    void AnswerNextOpen(const QString& path);
    void Forget() { answer_.reset(); }

    OpenFileAnswer ShowOpen(const OpenFileRequest& request) override;
    QString InputBox(const QString& prompt, const QString& title,
                     const QString& defaultAnswer) override {
        return person_.InputBox(prompt, title, defaultAnswer);
    }
    void MsgBox(const QString& text, MessageIcon icon) override { person_.MsgBox(text, icon); }
    bool OpenWithDesktop(const QString& path) override { return person_.OpenWithDesktop(path); }
    void ProgressBegin() override { person_.ProgressBegin(); }
    void ProgressPhase(const QString& statusText) override { person_.ProgressPhase(statusText); }
    void ProgressItem(const QString& name) override { person_.ProgressItem(name); }
    void ProgressBytes(std::uint64_t done, std::uint64_t total) override {
        person_.ProgressBytes(done, total);
    }
    void ProgressEnd() override { person_.ProgressEnd(); }
    void Abandon() override {
        Person::Abandon();
        person_.Abandon();
    }

  private:
    Person& person_;
    std::optional<OpenFileAnswer> answer_;
};

}  // namespace quob
