#pragma once

// What the tool was asked to do, read from its arguments.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quob::cli {

enum class Command {
    Help,
    Version,
    Pack,
    Unpack,
    List,
    Test,
    Add,
    Delete,
    Rename,
    RleEncode,
    RleDecode
};

// What unpack does with a file of a member's name already in the folder.
enum class OldFiles {
    Replace,
    Keep,  // -k: left as it is, each one an error, exit 2 at the end
    Skip,  // --skip-old-files: left as it is, quietly
};

struct CliRequest {
    Command command = Command::Help;
    std::optional<Command> helpFor;          // Help only: the command named beside --help
    std::vector<std::string> operands;       // paths and names in the order given; "-" stays "-"
    std::optional<std::uint8_t> methodCode;  // --method: pack, add, delete, rename
    bool quiet = false;                      // -q: pack, unpack, add, delete, rename
    bool verbose = false;                    // -v: pack, unpack, add, delete, rename
    bool longListing = false;                // -l: list
    OldFiles oldFiles = OldFiles::Replace;   // -k, --skip-old-files: unpack
    bool toStandardOutput = false;           // -O: unpack
    std::optional<std::string> filesFrom;    // -T: pack
    bool nullSeparated = false;              // --null: pack, with -T
    std::vector<std::string> excludes;       // --exclude, as given: pack
    bool skipUnstorable = false;             // --skip-unstorable: pack
};

// The arguments do not form a request; the text (Russian) says why. Exit code 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name. Options may stand anywhere; short ones may be
// joined ("-qv"), and a short option that takes a value takes the rest of its word or the next
// one ("-Tlist", "-T list"). "--help" anywhere wins over everything else and asks for the help of
// the command named, if any; then "--version". "--" ends the options, so later arguments are
// operands even when they start with "-"; "-" alone is always an operand. Throws UsageError for
// an unknown command or option, an option the command does not take, options that exclude each
// other, a missing or surplus operand, "-" as unpack's folder or as the archive of an edit, or a
// bad --method value.
CliRequest ParseCommandLine(const std::vector<std::string>& args);

}  // namespace quob::cli
