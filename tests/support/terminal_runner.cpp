#include "tests/support/terminal_runner.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace quob::test {

TerminalRunResult RunQuobOnTerminal(const std::vector<std::string>& args, bool stdoutOnTerminal) {
    TempFolder capture;
    const std::string outPath = capture / "out";
    winsize size{};
    size.ws_row = 24;
    size.ws_col = kTerminalColumns;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        ::close(master);
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out =
            stdoutOnTerminal ? slave : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(slave, STDERR_FILENO);
        std::vector<char*> argv;
        std::string program = QUOB_BINARY;
        argv.push_back(program.data());
        std::vector<std::string> copies(args);
        for (std::string& arg : copies) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(slave);
    TerminalRunResult result;
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(master, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;  // EIO once the last holder of the terminal has gone
        }
        result.terminal.append(block, static_cast<std::size_t>(got));
    }
    ::close(master);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!stdoutOnTerminal) {
        result.out = ReadFile(outPath);
    }
    return result;
}

}  // namespace quob::test
