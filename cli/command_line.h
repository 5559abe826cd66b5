#pragma once

// What the tool was asked to do, read from its arguments.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quob::cli {

enum class Command { Help, Version, Pack, Unpack, List, Test, RleEncode, RleDecode };

struct CliRequest {
    Command command = Command::Help;
    std::optional<Command> helpFor;     // Help only: the command named beside --help
    std::vector<std::string> operands;  // paths in the order given; "-" stays "-"
    std::uint8_t methodCode = 1;        // pack only
    bool quiet = false;                 // -q: pack, unpack
    bool verbose = false;               // -v: pack, unpack
    bool longListing = false;           // -l: list
    bool keepOldFiles = false;          // -k: unpack
};

// The arguments do not form a request; the text (Russian) says why. Exit code 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name. Options may stand anywhere; short ones may be
// joined ("-qv"). "--help" anywhere wins over everything else and asks for the help of the
// command named, if any; then "--version". "--" ends the options, so later arguments are
// operands even when they start with "-"; "-" alone is always an operand. Throws UsageError for
// an unknown command or option, an option the command does not take, a missing or surplus
// operand, or a bad --method value.
CliRequest ParseCommandLine(const std::vector<std::string>& args);

}  // namespace quob::cli
