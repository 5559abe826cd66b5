// quob-gui: the archiver's window. "quob-gui ARCHIVE" opens ARCHIVE at start; every argument
// after Qt's own is part of that one path, joined with single blanks. "--help" and "--version"
// alone answer on standard output instead, without a display.
#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <memory>

#include "app/command_line.h"
#include "app/session_bus.h"
#include "app/startup.h"
#include "base/version.h"
#include "windows/frm_prog.h"
#include "windows/qt_translations.h"
#include "windows/termination_watch.h"
#include "windows/window_pictures.h"

namespace {

// "--screenshot FILE" as the first arguments saves the main window's pixels to FILE once it
// has settled, and ends the program; it is how the README's picture is taken.
QString TakeScreenshotOption(QStringList& arguments) {
    if (arguments.size() >= 3 && arguments.at(1) == QLatin1String("--screenshot")) {
        const QString file = arguments.at(2);
        arguments.remove(1, 2);
        return file;
    }
    return {};
}

constexpr int kScreenshotDelayMs = 700;

// Answers --help or --version; needs no window system, so it works over ssh and in scripts.
int AnswerOnTerminal(int argc, char** argv, quob::StartRequest request) {
    QCoreApplication application(argc, argv);
    QTranslator qtTexts;  // Qt's own words in the help ("Usage:", "Options:") in Russian too
    if (qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtTexts);
    }
    const QString text =
        request == quob::StartRequest::ShowHelp ? quob::HelpText() : quob::VersionText();
#ifdef _WIN32
    // UTF-8, as quob.exe writes: the ANSI code page may have no Cyrillic.
    std::fputs(text.toUtf8().constData(), stdout);
#else
    std::fputs(text.toLocal8Bit().constData(), stdout);
#endif
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

QStringList RawArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    const quob::StartRequest request = quob::ReadStartRequest(RawArguments(argc, argv));
    if (request != quob::StartRequest::OpenWindow) {
        return AnswerOnTerminal(argc, argv, request);
    }

    quob::KeepASessionBusFromBeingLaunched();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quob-gui"));
    QApplication::setApplicationVersion(QLatin1String(quob::kVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("quob-gui"));
    QApplication::setWindowIcon(quob::WindowIcon());
    quob::InstallQtTranslations();

    QStringList arguments = QApplication::arguments();
    const QString screenshot = TakeScreenshotOption(arguments);

    // A logout or kill closes the window as the person would: the unload removes the work folder.
    quob::TerminationWatch termination;
    std::unique_ptr<quob::frm_prog> window;
    quob::Main([&window, &arguments, &termination] {
        window = std::make_unique<quob::frm_prog>();
        QObject::connect(&termination, &quob::TerminationWatch::TerminationRequested, window.get(),
                         &quob::frm_prog::CloseForTermination);
        window->show();
        window->Form_Load(quob::CommandLineText(arguments));
    });
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(kScreenshotDelayMs, window.get(), [&window, screenshot] {
            const bool saved = window->grab().save(screenshot);
            QApplication::exit(saved ? 0 : 1);
        });
    }
    const int status = QApplication::exec();
    window.reset();
    return termination.ReceivedSignal() != 0 ? 128 + termination.ReceivedSignal() : status;
}
