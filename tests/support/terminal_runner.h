#pragma once

// Runs the built quob binary with its standard error on a pseudo-terminal, as a person at a
// terminal would see it.

#include <string>
#include <vector>

namespace quob::test {

struct TerminalRunResult {
    int exitCode = -1;
    std::string terminal;  // every byte the program wrote to the terminal
    std::string out;       // standard output, when it was not the terminal
};

inline constexpr unsigned short kTerminalColumns = 60;

// Standard error (and standard output too when stdoutOnTerminal) is a new pseudo-terminal of
// kTerminalColumns columns; standard input is /dev/null, or that terminal too when
// stdinOnTerminal (nothing is typed on it).
TerminalRunResult RunQuobOnTerminal(const std::vector<std::string>& args, bool stdoutOnTerminal,
                                    bool stdinOnTerminal = false);

}  // namespace quob::test
