#include "cli/command_line.h"

#include <algorithm>
#include <optional>

#include "archive/archive.h"

namespace quob::cli {
namespace {

struct CommandShape {
    const char* word;
    Command command;
    std::size_t operandCount;
};

// "rle encode" and "rle decode" are looked up as one word "rle encode".
constexpr CommandShape kCommands[] = {
    {"pack", Command::Pack, 2},
    {"unpack", Command::Unpack, 2},
    {"list", Command::List, 1},
    {"test", Command::Test, 1},
    {"rle encode", Command::RleEncode, 2},
    {"rle decode", Command::RleDecode, 2},
};

std::uint8_t MethodFromName(const std::string& name) {
    if (name == "none") {
        return kMethodStored;
    }
    if (name == "rle") {
        return kMethodRle;
    }
    throw UsageError("неизвестный метод «" + name + "»: допустимы none и rle.");
}

bool IsOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

}  // namespace

CliRequest ParseCommandLine(const std::vector<std::string>& args) {
    const auto optionsEnd = std::find(args.begin(), args.end(), "--");
    for (auto it = args.begin(); it != optionsEnd; ++it) {
        if (*it == "--help" || *it == "-h") {
            return CliRequest{Command::Help, {}, kMethodRle};
        }
        if (*it == "--version") {
            return CliRequest{Command::Version, {}, kMethodRle};
        }
    }

    std::vector<std::string> words;
    std::optional<std::uint8_t> method;
    bool optionsOver = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsOver && arg == "--") {
            optionsOver = true;
        } else if (!optionsOver && arg == "--method") {
            if (i + 1 == args.size()) {
                throw UsageError("после --method нужен метод: none или rle.");
            }
            method = MethodFromName(args[++i]);
        } else if (!optionsOver && arg.rfind("--method=", 0) == 0) {
            method = MethodFromName(arg.substr(9));
        } else if (!optionsOver && IsOption(arg)) {
            throw UsageError("неизвестный параметр «" + arg + "».");
        } else {
            words.push_back(arg);
        }
    }

    if (words.empty()) {
        throw UsageError("не указана команда.");
    }
    std::string commandWord = words.front();
    std::size_t firstOperand = 1;
    if (commandWord == "rle") {
        if (words.size() < 2) {
            throw UsageError("после rle нужно encode или decode.");
        }
        commandWord += " " + words[1];
        firstOperand = 2;
    }
    const auto shape = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const CommandShape& s) { return commandWord == s.word; });
    if (shape == std::end(kCommands)) {
        throw UsageError("неизвестная команда «" + commandWord + "».");
    }

    CliRequest request;
    request.command = shape->command;
    request.operands.assign(words.begin() + static_cast<std::ptrdiff_t>(firstOperand), words.end());
    if (request.operands.size() != shape->operandCount) {
        throw UsageError("команде " + commandWord +
                         " нужно аргументов: " + std::to_string(shape->operandCount) +
                         ", дано: " + std::to_string(request.operands.size()) + ".");
    }
    if (method) {
        if (request.command != Command::Pack) {
            throw UsageError("параметр --method допустим только у команды pack.");
        }
        request.methodCode = *method;
    }
    return request;
}

}  // namespace quob::cli
