#pragma once

#include <QObject>
#include <memory>

namespace quob {

// Turns the system's request to end the program into a Qt signal on the event loop's thread.
// POSIX: SIGTERM, SIGHUP and SIGINT (a logout, a kill, Ctrl+C in the terminal); the handler only
// writes the number into a pipe, which a socket notifier reads. A second signal of these while
// the first is still being handled ends the process at once, with the files in progress removed
// (see RemoveInProgressFiles), for a person who asks twice.
// Windows: the end of the session (log-off, shutdown), WM_ENDSESSION, reported as SIGTERM; the
// session may end the process as soon as the message is answered, so the files in progress are
// removed before that when a command is still running.
// One instance per process; it listens until it is destroyed.
class TerminationWatch : public QObject {
    Q_OBJECT

  public:
    explicit TerminationWatch(QObject* parent = nullptr);
    ~TerminationWatch() override;

    // The first signal received, 0 while none came.
    int ReceivedSignal() const { return received_; }

  signals:
    void TerminationRequested(int signalNumber);

  private:
    friend class TerminationSource;
    // Emits TerminationRequested for the first request only.
    void Receive(int signalNumber) {
        if (received_ == 0) {
            received_ = signalNumber;
            emit TerminationRequested(signalNumber);
        }
    }

    // What hears the system: a notifier on the signals' pipe, or a filter of window messages.
    std::unique_ptr<QObject> source_;
    int received_ = 0;
};

}  // namespace quob
