#pragma once

// Runs a program (the quob tool this build made, above all) to its end and collects what it did.

#include <optional>
#include <string>
#include <vector>

namespace quob::test {

struct RunResult {
    // 128 + the signal's number when a signal ended the process; -1 when it never ended.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs program with args. stdinBytes, when given, is fed through a pipe (so the program cannot
// seek it); otherwise standard input is /dev/null. Throws std::runtime_error when the process
// cannot be started.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::optional<std::string>& stdinBytes = std::nullopt);

// The path of the quob binary of this build.
std::string QuobBinary();

// RunProgram on the quob binary of this build.
RunResult RunQuob(const std::vector<std::string>& args,
                  const std::optional<std::string>& stdinBytes = std::nullopt);

}  // namespace quob::test
