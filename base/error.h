#pragma once

#include <stdexcept>
#include <string>

namespace quob {

// The one failure type of the system: a number and a description meant for the user.
// Thrown by the core and caught at the edge (a command's handler, the tool's main).
class Error : public std::runtime_error {
  public:
    Error(int number, const std::string& description)
        : std::runtime_error(description), number_(number) {}

    int number() const noexcept { return number_; }
    std::string description() const { return what(); }

  private:
    int number_;
};

}  // namespace quob
