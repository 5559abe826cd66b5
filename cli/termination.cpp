#include "cli/termination.h"

#include <signal.h>
#include <unistd.h>

#include "platform/in_progress_files.h"

namespace quob::cli {
namespace {

// Written from the handler, so it is a fixed text and goes out with write(2) alone.
constexpr char kInputCutShort[] = "quob: входной файл укоротился во время чтения.\n";

void RemoveAndExit(int signalNumber) {
    RemoveInProgressFiles();
    if (signalNumber == SIGBUS) {
        // Nothing to do about a failed write of the notice: the exit status still tells.
        [[maybe_unused]] const ssize_t ignored =
            ::write(STDERR_FILENO, kInputCutShort, sizeof kInputCutShort - 1);
    }
    ::_exit(128 + signalNumber);
}

}  // namespace

void RemoveTemporariesOnTermination() {
    struct sigaction action {};
    action.sa_handler = RemoveAndExit;
    // A second signal during the removal waits; the first one's exit follows at once.
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kTerminationSignals) {
        sigaddset(&action.sa_mask, signalNumber);
    }
    for (const int signalNumber : kTerminationSignals) {
        struct sigaction previous {};
        ::sigaction(signalNumber, nullptr, &previous);
        // A signal the caller chose to ignore (nohup, a shell's background job) stays ignored.
        if (previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signalNumber, &action, nullptr);
    }
}

}  // namespace quob::cli
