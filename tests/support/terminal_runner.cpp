/*
 * Runs the program on a new pseudo-terminal and collects what it writes there until the last
 * holder of the slave end has gone. Standard output goes to that terminal or to a file in a
 * temporary folder, which is read after the exit and removed on return.
 */
#include "tests/support/terminal_runner.h"

#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/support/file_contents.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

namespace quob::test {

TerminalRunResult RunQuobOnTerminal(const std::vector<std::string>& args, bool stdoutOnTerminal,
                                    bool stdinOnTerminal) {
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
    ProcessLaunch launch{.program = QUOB_BINARY, .args = args};
    launch.terminalFd = slave;
    launch.parentFd = master;
    launch.stderrFd = slave;
    if (stdinOnTerminal) {
        launch.stdinFd = slave;
    }
    if (stdoutOnTerminal) {
        launch.stdoutFd = slave;
    } else {
        launch.stdoutPath = outPath;
    }
    const pid_t child = StartProcess(launch);
    ::close(slave);
    TerminalRunResult result;
    char block[4096];
    // Reading comes before waiting for the exit: a child that filled the terminal's buffer with
    // nobody reading would block and not end. The parent's own slave descriptor is closed first,
    // or this loop would not see the end.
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
    result.exitCode = WaitProcess(child, std::chrono::minutes(10));
    if (!stdoutOnTerminal) {
        result.out = ReadFile(outPath);
    }
    return result;
}

}  // namespace quob::test
