#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace quob {

// Turns SIGTERM, SIGHUP and SIGINT (a logout, a kill, Ctrl+C in the terminal) into a Qt signal on
// the event loop's thread: the handler only writes the number into a pipe, which a socket
// notifier reads. One instance per process; the handlers stay in place until it is destroyed.
// A second signal of these while the first is still being handled ends the process at once, with
// the files in progress removed (see RemoveInProgressFiles), for a person who asks twice.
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
    void ReadPipe();

    std::unique_ptr<QSocketNotifier> notifier_;
    int received_ = 0;
};

}  // namespace quob
