#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <csignal>

#include "platform/in_progress_files.h"
#include "windows/termination_watch.h"

namespace quob {

// Answers the session's question (may it end?) with yes, since nothing is kept open that a
// person would lose, and turns its end into a termination request.
class TerminationSource : public QObject, public QAbstractNativeEventFilter {
  public:
    explicit TerminationSource(TerminationWatch& watch) : watch_(watch) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~TerminationSource() override {
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
        }
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
        if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG") {
            return false;
        }
        const MSG& msg = *static_cast<const MSG*>(message);
        if (msg.message == WM_QUERYENDSESSION) {
            *result = TRUE;
            return true;
        }
        if (msg.message != WM_ENDSESSION) {
            return false;
        }
        if (msg.wParam != FALSE) {
            watch_.Receive(SIGTERM);
            // With no command running the window has closed by now; a running one unwinds only
            // after this message is answered, which the session need not wait for.
            RemoveInProgressFiles();
        }
        *result = 0;
        return true;
    }

  private:
    TerminationWatch& watch_;
};

TerminationWatch::TerminationWatch(QObject* parent) : QObject(parent) {
    source_ = std::make_unique<TerminationSource>(*this);
}

TerminationWatch::~TerminationWatch() = default;

}  // namespace quob
