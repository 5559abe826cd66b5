#include "tests/support/cli_runner.h"

#include <signal.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/file_contents.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

namespace quob::test {

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::optional<std::string>& stdinBytes) {
    // Output goes to files so the child never blocks on a full pipe while we feed its input.
    TempFolder capture;
    ProcessLaunch launch{program, args, {}, capture / "out", capture / "err"};
    int inputPipe[2] = {-1, -1};
    if (stdinBytes) {
        if (::pipe(inputPipe) != 0) {
            throw std::runtime_error("pipe failed");
        }
        launch.stdinFd = inputPipe[0];
        launch.parentFd = inputPipe[1];
    }
    // A program that stops reading early must not take the test down with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    const pid_t child = StartProcess(launch);
    if (stdinBytes) {
        ::close(inputPipe[0]);
        const char* data = stdinBytes->data();
        std::size_t left = stdinBytes->size();
        while (left > 0) {
            const ssize_t put = ::write(inputPipe[1], data, left);
            if (put <= 0) {
                break;  // the program stopped reading; its exit code tells the rest
            }
            data += put;
            left -= static_cast<std::size_t>(put);
        }
        ::close(inputPipe[1]);
    }
    RunResult result;
    // The bound only keeps a hung program from outliving the test.
    result.exitCode = WaitProcess(child, std::chrono::minutes(10));
    result.out = ReadFile(launch.stdoutPath);
    result.err = ReadFile(launch.stderrPath);
    return result;
}

std::string QuobBinary() {
    return QUOB_BINARY;
}

RunResult RunQuob(const std::vector<std::string>& args,
                  const std::optional<std::string>& stdinBytes) {
    return RunProgram(QuobBinary(), args, stdinBytes);
}

}  // namespace quob::test
