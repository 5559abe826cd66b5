#pragma once

#include <exception>
#include <string>

namespace quob {

// What a failure was about: the facts its text is built from, at the edge that shows it.
struct ErrorFacts {
    std::string path;    // the file or folder the failure is about
    std::string name;    // a member's name, an entry's text, or a second path
    std::string detail;  // a further fact: a number, a character, another failure's own text
    std::string more;    // a second number where the text compares two
    int reason = 0;      // a finer kind, where one number covers several, or what was not done
};

// The one failure type of the system: a number (an ErrorNumber, or the errno value of a failed
// system call) and the facts of the case. Thrown by the core and caught at the edge (a command's
// handler, the tool's main), which turns it into the person's text (messages/error_texts.h).
class Error : public std::exception {
  public:
    explicit Error(int number, ErrorFacts facts = {});

    int number() const noexcept { return number_; }
    const ErrorFacts& facts() const noexcept { return facts_; }
    // The number and the facts, for developers (a test's output); never shown to a person.
    const char* what() const noexcept override { return summary_.c_str(); }

  private:
    int number_;
    ErrorFacts facts_;
    std::string summary_;
};

}  // namespace quob
