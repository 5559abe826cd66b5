/*
 * Starts programs by fork and exec, waits for them within a bound, and keeps a forked child alive
 * as the holder of some resource. The pid from StartProcess goes to WaitProcess, which also reaps
 * the child. A failed fork throws, whereas a failed exec happens in the child and shows as exit
 * code 127.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace quob::test {
namespace {

// A given descriptor wins over the path.
int OutputFd(int fd, const std::string& path) {
    if (fd >= 0) {
        return fd;
    }
    return path.empty() ? ::open("/dev/null", O_WRONLY)
                        : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
}

}  // namespace

pid_t StartProcess(const ProcessLaunch& launch) {
    // Everything the child needs is made before the fork, so that it only calls what is safe.
    std::vector<std::string> argv{launch.program};
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) {
        // These pointers lead into argv's strings, so argv must not change after this loop.
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    // A copy, because putenv wants writable text and keeps the pointer instead of copying.
    std::vector<std::string> environment = launch.environment;

    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("cannot start " + launch.program);
    }
    if (pid == 0) {
        // Only a session leader can take a controlling terminal, so setsid comes first.
        if (launch.terminalFd >= 0) {
            ::setsid();
            ::ioctl(launch.terminalFd, TIOCSCTTY, 0);
        } else {
            ::setpgid(0, 0);
        }
        // If the child kept the write end of its own input pipe, it would never see end of input.
        if (launch.parentFd >= 0) {
            ::close(launch.parentFd);
        }
        const int in = launch.stdinFd >= 0 ? launch.stdinFd : ::open("/dev/null", O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        ::dup2(OutputFd(launch.stdoutFd, launch.stdoutPath), STDOUT_FILENO);
        ::dup2(OutputFd(launch.stderrFd, launch.stderrPath), STDERR_FILENO);
        for (std::string& entry : environment) {
            ::putenv(entry.data());
        }
        // Ignored signals stay ignored across exec, so a SIGPIPE set aside by the test would
        // otherwise carry over into the program.
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            ::signal(signalNumber, SIG_DFL);
        }
        ::execv(launch.program.c_str(), pointers.data());
        ::_exit(127);
    }
    return pid;
}

HoldingChild::HoldingChild(const std::function<bool()>& hold) {
    int ready[2];
    if (::pipe(ready) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_ = ::fork();
    if (pid_ < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        ::close(ready[0]);
        const char answer = hold() ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    // If the child dies before answering, the read finds end of file and this 'n' stands. That
    // needs the parent's write end closed first.
    char answer = 'n';
    (void)!::read(ready[0], &answer, 1);
    ::close(ready[0]);
    holds_ = answer == 'y';
}

void HoldingChild::Kill() {
    // Makes a second call harmless, such as the destructor's after an explicit Kill; kill with -1
    // would signal every process it may.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

int WaitProcess(pid_t pid, std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    int status = 0;
    // WNOHANG returns 0 while the child runs, so this polls every 2 ms until it ends or the bound
    // passes.
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A child ended by SIGKILL (9) from elsewhere gives 137; one killed above for lateness gives
    // -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace quob::test
