/*
 * Turns the argument list into a checked CliRequest in two passes. SplitArguments goes by kOptions
 * alone and sorts the arguments into words and given options. ParseCommandLine then looks up the
 * leading words in kCommands and holds the options and the operand count against that entry. Help
 * and version return before those checks. Conflicts between options are tested before the operand
 * count, and the count before operands are read by index, so the order of the checks matters.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "archive/archive.h"

namespace quob::cli {
namespace {

enum class Option {
    Help,
    Version,
    Method,
    Quiet,
    Verbose,
    Long,
    KeepOldFiles,
    SkipOldFiles,
    ToStdout,
    FilesFrom,
    Null,
    Exclude,
    SkipUnstorable,
};

// A non-null valueHint does two jobs: it marks the option as taking a value and supplies the words
// for the message when that value is missing.
struct OptionShape {
    Option option;
    char shortName;  // 0: none
    const char* longName;
    const char* valueHint = nullptr;  // for an option that takes a value: what it is
};

constexpr OptionShape kOptions[] = {
    {Option::Help, 'h', "help"},
    {Option::Version, 0, "version"},
    {Option::Method, 0, "method", "метод: none или rle"},
    {Option::Quiet, 'q', "quiet"},
    {Option::Verbose, 'v', "verbose"},
    {Option::Long, 'l', "long"},
    {Option::KeepOldFiles, 'k', "keep-old-files"},
    {Option::SkipOldFiles, 0, "skip-old-files"},
    {Option::ToStdout, 'O', "to-stdout"},
    {Option::FilesFrom, 'T', "files-from", "файл со списком"},
    {Option::Null, 0, "null"},
    {Option::Exclude, 0, "exclude", "шаблон имени"},
    {Option::SkipUnstorable, 0, "skip-unstorable"},
};

// As a maximum it lets any count through; CheckOperandCount also compares with it to word the
// message as a lower bound.
constexpr std::size_t kAnyNumber = std::numeric_limits<std::size_t>::max();

struct CommandShape {
    const char* word;  // "rle encode" and "rle decode" are looked up as one word
    Command command;
    std::size_t minOperands;
    std::size_t maxOperands;
    std::vector<Option> options;  // beyond --help
};

// ParseCommandLine refuses an option that is not in the command's list, so a new option needs a
// row in kOptions and an entry here for each command that takes it. Help and Version are handled
// before that check and appear in no list.
const CommandShape kCommands[] = {
    {"pack",
     Command::Pack,
     2,
     2,
     {Option::Method, Option::Quiet, Option::Verbose, Option::FilesFrom, Option::Null,
      Option::Exclude, Option::SkipUnstorable}},
    {"unpack",
     Command::Unpack,
     2,
     kAnyNumber,
     {Option::Quiet, Option::Verbose, Option::KeepOldFiles, Option::SkipOldFiles,
      Option::ToStdout}},
    {"list", Command::List, 1, 1, {Option::Long}},
    {"test", Command::Test, 1, 1, {}},
    {"add", Command::Add, 2, kAnyNumber, {Option::Method, Option::Quiet, Option::Verbose}},
    {"delete", Command::Delete, 2, kAnyNumber, {Option::Method, Option::Quiet, Option::Verbose}},
    {"rename", Command::Rename, 3, 3, {Option::Method, Option::Quiet, Option::Verbose}},
    {"rle encode", Command::RleEncode, 2, 2, {}},
    {"rle decode", Command::RleDecode, 2, 2, {}},
};

struct GivenOption {
    Option option;
    std::string spelling;  // as typed, for messages
    std::string value;     // for an option that takes one
};

// The name must match in full, so a shortened one counts as unknown. arg is the argument as typed,
// quoted in the message together with any "=value".
const OptionShape& FindLong(const std::string& name, const std::string& arg) {
    for (const OptionShape& shape : kOptions) {
        if (name == shape.longName) {
            return shape;
        }
    }
    throw UsageError("неизвестный параметр «" + arg + "».");
}

const OptionShape& FindShort(char name, const std::string& arg) {
    for (const OptionShape& shape : kOptions) {
        // Rows with shortName 0 have no short form; the first test keeps them from matching a zero
        // character.
        if (shape.shortName != 0 && name == shape.shortName) {
            return shape;
        }
    }
    throw UsageError("неизвестный параметр «-" + std::string(1, name) + "» в «" + arg + "».");
}

std::uint8_t MethodFromName(const std::string& name) {
    if (name == "none") {
        return kMethodStored;
    }
    if (name == "rle") {
        return kMethodRle;
    }
    throw UsageError("неизвестный метод «" + name + "»: допустимы none и rle.");
}

// Call it only for a shape with a valueHint: the hint is appended to a string, which a null
// pointer would break.
[[noreturn]] void ThrowMissingValue(const std::string& spelling, const OptionShape& shape) {
    throw UsageError("после " + spelling + " нужен " + shape.valueHint + ".");
}

// The command named by the leading words, or nullptr with the number of words it would take.
const CommandShape* FindCommand(const std::vector<std::string>& words, std::string& commandWord,
                                std::size_t& wordCount) {
    // words must not be empty. commandWord is set even when no command matches, because the caller
    // quotes it in its error messages.
    commandWord = words.front();
    wordCount = 1;
    // "rle encode a b" gives "rle encode" and a count of 2, leaving a and b as operands. A lone
    // "rle" stays as it is and matches no row, which the caller tells apart from an unknown
    // command.
    if (commandWord == "rle" && words.size() >= 2) {
        commandWord.append(" ").append(words[1]);
        wordCount = 2;
    }
    const auto shape = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const CommandShape& s) { return commandWord == s.word; });
    // Points into the static table, so the pointer stays valid after the call.
    return shape == std::end(kCommands) ? nullptr : &*shape;
}

// Reads the options out of args; what is left are the words (the command and its operands).
void SplitArguments(const std::vector<std::string>& args, std::vector<std::string>& words,
                    std::vector<GivenOption>& given) {
    bool optionsOver = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The size test makes "-" and an empty argument words, and also guards the reads of arg[1]
        // below.
        if (optionsOver || arg.size() < 2 || arg[0] != '-') {
            words.push_back(arg);
        } else if (arg == "--") {
            optionsOver = true;
        } else if (arg[1] == '-') {
            const std::size_t equals = arg.find('=');
            // For "--method=rle" equals is 8, so 6 characters from position 2 give "method".
            // Without "=" the length is npos and the rest of the argument is taken.
            const std::string name =
                arg.substr(2, equals == std::string::npos ? equals : equals - 2);
            const OptionShape& shape = FindLong(name, arg);
            GivenOption option{shape.option, "--" + name, {}};
            if (shape.valueHint != nullptr) {
                if (equals != std::string::npos) {
                    // "--exclude=" gives an empty value here; it does not count as a missing one.
                    option.value = arg.substr(equals + 1);
                } else if (i + 1 < args.size()) {
                    // The next argument is taken whatever it looks like, even "-q" or "--".
                    // Advancing i keeps the outer loop from reading it a second time.
                    option.value = args[++i];
                } else {
                    ThrowMissingValue(option.spelling, shape);
                }
            } else if (equals != std::string::npos) {
                throw UsageError("параметр --" + name + " не принимает значения.");
            }
            given.push_back(std::move(option));
        } else {
            // Each letter is an option until one takes a value: "-qTlist" gives -q, then -T with
            // the value "list".
            for (std::size_t k = 1; k < arg.size(); ++k) {
                const OptionShape& shape = FindShort(arg[k], arg);
                GivenOption option{shape.option, std::string("-") + arg[k], {}};
                if (shape.valueHint != nullptr) {
                    if (k + 1 < arg.size()) {
                        option.value = arg.substr(k + 1);
                    } else if (i + 1 < args.size()) {
                        option.value = args[++i];
                    } else {
                        ThrowMissingValue(option.spelling, shape);
                    }
                    // The value used up the rest of the word, so the loop over its letters must
                    // end here; otherwise "list" would be read as options.
                    k = arg.size();
                }
                given.push_back(std::move(option));
            }
        }
    }
}

std::string OperandCountText(std::size_t count) {
    return std::to_string(count);
}

void CheckOperandCount(const CliRequest& request, const std::string& commandWord,
                       std::size_t minOperands, std::size_t maxOperands) {
    const std::size_t given = request.operands.size();
    if (given >= minOperands && given <= maxOperands) {
        return;
    }
    const std::string wanted =
        maxOperands == kAnyNumber ? "не меньше " + OperandCountText(minOperands)
        : minOperands == maxOperands
            ? OperandCountText(minOperands)
            : OperandCountText(minOperands) + "–" + OperandCountText(maxOperands);
    throw UsageError("команде " + commandWord + " нужно аргументов: " + wanted +
                     ", дано: " + std::to_string(given) + ".");
}

}  // namespace

CliRequest ParseCommandLine(const std::vector<std::string>& args) {
    std::vector<std::string> words;
    std::vector<GivenOption> given;
    SplitArguments(args, words, given);

    const auto has = [&given](Option option) {
        return std::any_of(given.begin(), given.end(),
                           [option](const GivenOption& g) { return g.option == option; });
    };
    // Call it only for an option that has() confirms, since the result of find_if is dereferenced
    // without a test. With repeats it gives the first spelling typed.
    const auto spelling = [&given](Option option) {
        return std::find_if(given.begin(), given.end(),
                            [option](const GivenOption& g) { return g.option == option; })
            ->spelling;
    };
    std::string commandWord;
    std::size_t commandWords = 0;
    // FindCommand reads the first word, so an empty list must not reach it; commandWord then stays
    // empty and commandWords 0.
    const CommandShape* shape =
        words.empty() ? nullptr : FindCommand(words, commandWord, commandWords);

    CliRequest request;
    // Settled before the command and its operands are checked, so "unpack --help" needs no
    // operands and --help works without a command.
    if (has(Option::Help)) {
        request.command = Command::Help;
        if (shape != nullptr) {
            request.helpFor = shape->command;
        } else if (!words.empty() && commandWord == "rle") {
            // "rle --help" names no complete command, so the help of the encode form stands for
            // both.
            request.helpFor = Command::RleEncode;
        }
        return request;
    }
    if (has(Option::Version)) {
        request.command = Command::Version;
        return request;
    }
    if (words.empty()) {
        throw UsageError("не указана команда.");
    }
    // Must come before the test for a null shape, which would report a lone "rle" as an unknown
    // command.
    if (commandWord == "rle") {
        throw UsageError("после rle нужно encode или decode.");
    }
    if (shape == nullptr) {
        throw UsageError("неизвестная команда «" + commandWord + "».");
    }

    request.command = shape->command;
    // Skips one word for most commands and two for the rle pair.
    request.operands.assign(words.begin() + static_cast<std::ptrdiff_t>(commandWords), words.end());
    for (const GivenOption& option : given) {
        // Whether the option applies is tested before its value is looked at, so a bad --method
        // given to list is reported as not applicable.
        if (std::find(shape->options.begin(), shape->options.end(), option.option) ==
            shape->options.end()) {
            throw UsageError(std::string("параметр ") + option.spelling +
                             " не применим к команде " + commandWord + ".");
        }
        switch (option.option) {
            case Option::Method:
                // A repeated --method overwrites the earlier one, so the last counts, though each
                // value given has to be valid.
                request.methodCode = MethodFromName(option.value);
                break;
            case Option::FilesFrom:
                // Unlike --method, a second list is refused rather than replacing the first;
                // --exclude below collects all its values.
                if (request.filesFrom) {
                    throw UsageError("параметр -T можно дать только один раз.");
                }
                request.filesFrom = option.value;
                break;
            case Option::Exclude:
                request.excludes.push_back(option.value);
                break;
            default:
                break;
        }
    }
    request.quiet = has(Option::Quiet);
    request.verbose = has(Option::Verbose);
    request.longListing = has(Option::Long);
    request.toStandardOutput = has(Option::ToStdout);
    request.nullSeparated = has(Option::Null);
    request.skipUnstorable = has(Option::SkipUnstorable);
    if (request.quiet && request.verbose) {
        throw UsageError("параметры -q и -v исключают друг друга.");
    }
    if (has(Option::KeepOldFiles) && has(Option::SkipOldFiles)) {
        throw UsageError("параметры -k и --skip-old-files исключают друг друга.");
    }
    // The check above has ruled out both options together, so the order of these tests decides
    // nothing.
    request.oldFiles = has(Option::KeepOldFiles)   ? OldFiles::Keep
                       : has(Option::SkipOldFiles) ? OldFiles::Skip
                                                   : OldFiles::Replace;
    // The value Replace also means that neither option was given, so anything else here comes from
    // the user, and spelling() finds it as typed.
    if (request.toStandardOutput && request.oldFiles != OldFiles::Replace) {
        throw UsageError(
            "параметр " +
            spelling(has(Option::KeepOldFiles) ? Option::KeepOldFiles : Option::SkipOldFiles) +
            " не применим вместе с -O: в стандартный вывод файлы не пишутся.");
    }
    // Tested after the loop, so --null may stand before or after -T.
    if (request.nullSeparated && !request.filesFrom) {
        throw UsageError("параметр --null действует только вместе с -T.");
    }

    std::size_t minOperands = shape->minOperands;
    std::size_t maxOperands = shape->maxOperands;
    // Only pack gets here with a list, as the loop refuses -T elsewhere. "pack -T list out.quob"
    // therefore passes with one operand instead of two.
    if (request.filesFrom) {
        minOperands = maxOperands = 1;  // the archive; the files come from the list
    }
    // The maximum stays open: "unpack -O a.quob x y" has three operands, and x and y are member
    // names, not a folder.
    if (request.toStandardOutput) {
        minOperands = 1;  // the archive and the members to write out
    }
    // Has to precede the tests below: it guarantees operands[0] for the edits, and operands[1] for
    // unpack without -O.
    CheckOperandCount(request, commandWord, minOperands, maxOperands);
    const bool edit = request.command == Command::Add || request.command == Command::Delete ||
                      request.command == Command::Rename;
    if (edit && request.operands[0] == "-") {
        throw UsageError(
            "«-» не может быть архивом для правки: архив пишется заново на своём "
            "месте.");
    }
    // With -O the second operand may be absent or may be a member name, so it is tested only
    // without that option.
    if (request.command == Command::Unpack && !request.toStandardOutput &&
        request.operands[1] == "-") {
        throw UsageError(
            "«-» не может быть папкой для распаковки; в стандартный вывод "
            "распаковывает -O.");
    }
    return request;
}

}  // namespace quob::cli
