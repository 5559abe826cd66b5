// The end of a Windows session (log-off, shutdown) reaches the window as a termination request,
// as SIGTERM does on Linux; the messages are delivered as the window system's procedure delivers
// them, through the application's native event filters.
#include <windows.h>

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "platform/in_progress_files.h"
#include "windows/termination_watch.h"

namespace quob::test {
namespace {

bool Deliver(UINT message, WPARAM wParam, qintptr& result) {
    MSG msg{};
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = ENDSESSION_LOGOFF;
    return QAbstractEventDispatcher::instance()->filterNativeEvent("windows_generic_MSG", &msg,
                                                                   &result);
}

}  // namespace

class TerminationWatchTest : public QObject {
    Q_OBJECT

  private slots:
    void endOfTheSessionIsATerminationRequest();
};

void TerminationWatchTest::endOfTheSessionIsATerminationRequest() {
    TerminationWatch watch;
    QSignalSpy requests(&watch, &TerminationWatch::TerminationRequested);
    qintptr result = 0;

    // Asked whether the session may end: yes, and nothing ends yet.
    QVERIFY(Deliver(WM_QUERYENDSESSION, 0, result));
    QCOMPARE(result, qintptr(TRUE));
    // An end that another program cancelled changes nothing either.
    QVERIFY(Deliver(WM_ENDSESSION, FALSE, result));
    QCOMPARE(requests.count(), 0);
    QCOMPARE(watch.ReceivedSignal(), 0);

    // The end itself: one request, as SIGTERM, and a file still being written is gone before
    // the message is answered.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray partial = QFile::encodeName(folder.filePath(QStringLiteral("partial.tmp")));
    QFile file(QString::fromLocal8Bit(partial));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const int token = ListInProgressFile(partial.constData());
    QVERIFY(Deliver(WM_ENDSESSION, TRUE, result));
    ForgetInProgressFile(token);
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).toInt(), SIGTERM);
    QCOMPARE(watch.ReceivedSignal(), SIGTERM);
    QVERIFY(!QFile::exists(file.fileName()));

    QVERIFY(Deliver(WM_ENDSESSION, TRUE, result));
    QCOMPARE(requests.count(), 1);
    // Every other message is Qt's.
    QVERIFY(!Deliver(WM_CLOSE, 0, result));
}

}  // namespace quob::test

QTEST_MAIN(quob::test::TerminationWatchTest)
#include "termination_watch_win32_test.moc"
