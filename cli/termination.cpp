#include "cli/termination.h"

#include <signal.h>
#include <unistd.h>

#include "platform/in_progress_files.h"

namespace quob::cli {
namespace {

// SIGBUS: an input read in place was cut short by another program.
constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGBUS};

void RemoveAndExit(int signalNumber) {
    RemoveInProgressFiles();
    ::_exit(128 + signalNumber);
}

}  // namespace

void RemoveTemporariesOnTermination() {
    struct sigaction action {};
    action.sa_handler = RemoveAndExit;
    // A second signal during the removal waits; the first one's exit follows at once.
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kTerminatingSignals) {
        sigaddset(&action.sa_mask, signalNumber);
    }
    for (const int signalNumber : kTerminatingSignals) {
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
