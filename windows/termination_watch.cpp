/*
 * Carries a signal from its handler to the event loop: the handler writes one byte to a pipe, and
 * a notifier reads it and calls Receive. Pipe and count are file-wide because a handler is given
 * no object.
 */
#include "windows/termination_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

#include "platform/in_progress_files.h"

namespace quob {
namespace {

constexpr int kWatchedSignals[] = {SIGTERM, SIGHUP, SIGINT};

int pipeEnds[2] = {-1, -1};
std::atomic<int> signalsSeen{0};

void WriteToPipe(int signalNumber) {
    // The interrupted code may be about to read errno, which write can change.
    const int savedErrno = errno;
    // fetch_add returns the earlier count: 0 sends the first signal to the pipe, anything higher
    // exits here, with status 130 for SIGINT (128 + 2).
    if (signalsSeen.fetch_add(1) > 0) {
        RemoveInProgressFiles();
        ::_exit(128 + signalNumber);
    }
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t ignored = ::write(pipeEnds[1], &number, 1);
    errno = savedErrno;
}

}  // namespace

TerminationWatch::TerminationWatch(QObject* parent) : QObject(parent) {
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;  // the window then simply ends as the signal's default says
    }
    signalsSeen.store(0);
    auto notifier = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char number = 0;
        // Drains the pipe; O_NONBLOCK makes the read on an empty one fail instead of stalling the
        // event loop.
        while (::read(pipeEnds[0], &number, 1) == 1) {
            Receive(number);
        }
    });
    source_ = std::move(notifier);

    struct sigaction action {};
    action.sa_handler = WriteToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kWatchedSignals) {
        ::sigaction(signalNumber, &action, nullptr);
    }
}

TerminationWatch::~TerminationWatch() {
    if (pipeEnds[0] < 0) {
        return;
    }
    // Handlers go first, so that no signal writes to a closed descriptor; the notifier goes before
    // the descriptor it watches.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kWatchedSignals) {
        ::sigaction(signalNumber, &action, nullptr);
    }
    source_.reset();
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

}  // namespace quob
