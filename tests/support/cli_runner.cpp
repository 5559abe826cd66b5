#include "tests/support/cli_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace quob::test {

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::optional<std::string>& stdinBytes) {
    // Output goes to files so the child never blocks on a full pipe while we feed its input.
    TempFolder capture;
    const std::string outPath = capture / "out";
    const std::string errPath = capture / "err";

    int inputPipe[2] = {-1, -1};
    if (stdinBytes && ::pipe(inputPipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // A program that stops reading early must not take the test down with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        const int in = stdinBytes ? inputPipe[0] : ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        if (stdinBytes) {
            ::close(inputPipe[1]);
        }
        std::vector<std::string> copies(args);
        copies.insert(copies.begin(), program);
        std::vector<char*> argv;
        for (std::string& arg : copies) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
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
    int status = 0;
    ::waitpid(child, &status, 0);

    RunResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

RunResult RunQuob(const std::vector<std::string>& args,
                  const std::optional<std::string>& stdinBytes) {
    return RunProgram(QUOB_BINARY, args, stdinBytes);
}

}  // namespace quob::test
