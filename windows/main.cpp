// quob-gui: the archiver's window. "quob-gui ARCHIVE" opens ARCHIVE at start; every argument
// after Qt's own is part of that one path, joined with single blanks.
#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "app/command_line.h"
#include "app/startup.h"
#include "windows/frm_prog.h"
#include "windows/qt_translations.h"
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

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quob-gui"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quob-gui"));
    QApplication::setWindowIcon(quob::WindowIcon());
    quob::InstallQtTranslations();

    QStringList arguments = QApplication::arguments();
    const QString screenshot = TakeScreenshotOption(arguments);

    std::unique_ptr<quob::frm_prog> window;
    quob::Main([&window, &arguments] {
        window = std::make_unique<quob::frm_prog>();
        window->show();
        window->Form_Load(quob::CommandLineText(arguments));
    });
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(kScreenshotDelayMs, window.get(), [&window, screenshot] {
            const bool saved = window->grab().save(screenshot);
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return QApplication::exec();
}
