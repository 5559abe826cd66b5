#pragma once

// What the tool was asked to do, read from its arguments.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quob::cli {

enum class Command { Help, Version, Pack, Unpack, List, Test, RleEncode, RleDecode };

struct CliRequest {
    Command command = Command::Help;
    std::vector<std::string> operands;  // paths in the order given; "-" stays "-"
    std::uint8_t methodCode = 1;        // pack only
};

// The arguments do not form a request; the text (Russian) says why. Exit code 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name. "--help" or "--version" anywhere wins over
// everything else. "--" ends the options, so later arguments are operands even when they start
// with "-". Throws UsageError for an unknown command or option, a missing or surplus operand,
// or a bad --method value.
CliRequest ParseCommandLine(const std::vector<std::string>& args);

}  // namespace quob::cli
