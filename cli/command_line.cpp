#include "cli/command_line.h"

#include <algorithm>
#include <iterator>

#include "archive/archive.h"

namespace quob::cli {
namespace {

enum class Option { Help, Version, Method, Quiet, Verbose, Long, KeepOldFiles };

struct OptionShape {
    Option option;
    char shortName;  // 0: none
    const char* longName;
};

constexpr OptionShape kOptions[] = {
    {Option::Help, 'h', "help"},
    {Option::Version, 0, "version"},
    {Option::Method, 0, "method"},
    {Option::Quiet, 'q', "quiet"},
    {Option::Verbose, 'v', "verbose"},
    {Option::Long, 'l', "long"},
    {Option::KeepOldFiles, 'k', "keep-old-files"},
};

struct CommandShape {
    const char* word;  // "rle encode" and "rle decode" are looked up as one word
    Command command;
    std::size_t operandCount;
    std::vector<Option> options;  // beyond --help
};

const CommandShape kCommands[] = {
    {"pack", Command::Pack, 2, {Option::Method, Option::Quiet, Option::Verbose}},
    {"unpack", Command::Unpack, 2, {Option::Quiet, Option::Verbose, Option::KeepOldFiles}},
    {"list", Command::List, 1, {Option::Long}},
    {"test", Command::Test, 1, {}},
    {"rle encode", Command::RleEncode, 2, {}},
    {"rle decode", Command::RleDecode, 2, {}},
};

struct GivenOption {
    Option option;
    std::string spelling;  // as typed, for messages
};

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

// The command named by the leading words, or nullptr with the number of words it would take.
const CommandShape* FindCommand(const std::vector<std::string>& words, std::string& commandWord,
                                std::size_t& wordCount) {
    commandWord = words.front();
    wordCount = 1;
    if (commandWord == "rle" && words.size() >= 2) {
        commandWord.append(" ").append(words[1]);
        wordCount = 2;
    }
    const auto shape = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const CommandShape& s) { return commandWord == s.word; });
    return shape == std::end(kCommands) ? nullptr : &*shape;
}

}  // namespace

CliRequest ParseCommandLine(const std::vector<std::string>& args) {
    std::vector<std::string> words;
    std::vector<GivenOption> given;
    std::optional<std::uint8_t> method;
    bool optionsOver = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsOver || arg.size() < 2 || arg[0] != '-') {
            words.push_back(arg);
        } else if (arg == "--") {
            optionsOver = true;
        } else if (arg[1] == '-') {
            const std::size_t equals = arg.find('=');
            const std::string name =
                arg.substr(2, equals == std::string::npos ? equals : equals - 2);
            const OptionShape& shape = FindLong(name, arg);
            if (shape.option == Option::Method) {
                if (equals != std::string::npos) {
                    method = MethodFromName(arg.substr(equals + 1));
                } else if (i + 1 < args.size()) {
                    method = MethodFromName(args[++i]);
                } else {
                    throw UsageError("после --method нужен метод: none или rle.");
                }
            } else if (equals != std::string::npos) {
                throw UsageError("параметр --" + name + " не принимает значения.");
            }
            given.push_back({shape.option, "--" + name});
        } else {
            for (std::size_t k = 1; k < arg.size(); ++k) {
                const OptionShape& shape = FindShort(arg[k], arg);
                given.push_back({shape.option, std::string("-") + arg[k]});
            }
        }
    }

    const auto has = [&given](Option option) {
        return std::any_of(given.begin(), given.end(),
                           [option](const GivenOption& g) { return g.option == option; });
    };
    std::string commandWord;
    std::size_t commandWords = 0;
    const CommandShape* shape =
        words.empty() ? nullptr : FindCommand(words, commandWord, commandWords);

    CliRequest request;
    if (has(Option::Help)) {
        request.command = Command::Help;
        if (shape != nullptr) {
            request.helpFor = shape->command;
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
    if (commandWord == "rle") {
        throw UsageError("после rle нужно encode или decode.");
    }
    if (shape == nullptr) {
        throw UsageError("неизвестная команда «" + commandWord + "».");
    }

    request.command = shape->command;
    request.operands.assign(words.begin() + static_cast<std::ptrdiff_t>(commandWords), words.end());
    if (request.operands.size() != shape->operandCount) {
        throw UsageError("команде " + commandWord +
                         " нужно аргументов: " + std::to_string(shape->operandCount) +
                         ", дано: " + std::to_string(request.operands.size()) + ".");
    }
    for (const GivenOption& option : given) {
        if (std::find(shape->options.begin(), shape->options.end(), option.option) ==
            shape->options.end()) {
            throw UsageError(std::string("параметр ") + option.spelling +
                             " не применим к команде " + commandWord + ".");
        }
    }
    request.methodCode = method.value_or(kMethodRle);
    request.quiet = has(Option::Quiet);
    request.verbose = has(Option::Verbose);
    request.longListing = has(Option::Long);
    request.keepOldFiles = has(Option::KeepOldFiles);
    if (request.quiet && request.verbose) {
        throw UsageError("параметры -q и -v исключают друг друга.");
    }
    return request;
}

}  // namespace quob::cli
