#pragma once

// Other programs started from a test: in the background, with their output in files, and waited
// for within a bound.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quob::test {

struct ProcessLaunch {
    std::string program;  // a path; the search path is not used
    std::vector<std::string> args;
    std::vector<std::string> environment;  // NAME=value entries added to the test's own
    std::string stdoutPath;                // empty: /dev/null
    std::string stderrPath;                // empty: /dev/null
    int stdinFd = -1;                      // -1: /dev/null
    int stdoutFd = -1;                     // when set, in place of stdoutPath
    int stderrFd = -1;                     // when set, in place of stderrPath
    int parentFd = -1;                     // closed in the child: the test's end of a pipe
    int terminalFd = -1;                   // a terminal the child takes as its controlling one
};

// Starts the program in a process group of its own (in a session of its own, with a terminal),
// with the default action for the signals a test sets aside (SIGINT, SIGTERM, SIGHUP, SIGPIPE).
// Throws std::runtime_error when it cannot.
pid_t StartProcess(const ProcessLaunch& launch);

// A child process that runs hold (true when it got hold of what it was after), tells the test
// the outcome, and then holds on until it is killed, as a crash would end it: without letting go
// of anything. hold must keep what it takes (a lock, an open file) past its own return.
class HoldingChild {
  public:
    explicit HoldingChild(const std::function<bool()>& hold);  // throws std::runtime_error
    ~HoldingChild() { Kill(); }
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    bool Holds() const { return holds_; }
    void Kill();

  private:
    pid_t pid_ = -1;
    bool holds_ = false;
};

// Waits for the process: its exit code, 128 + the signal's number when a signal ended it, or -1
// when it did not end within bound (it is then killed).
int WaitProcess(pid_t pid, std::chrono::milliseconds bound = std::chrono::seconds(30));

}  // namespace quob::test
