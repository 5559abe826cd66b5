/*
 * Sorts the program's arguments into a request for help, the version or the window, and supplies
 * the texts for each. ReadStartRequest and CommandLineText read the same list independently: one
 * parses it strictly, the other joins the words as they are, so text that fails the parse can
 * still serve as a path.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>

#include "base/version.h"
#include "messages/ui_texts.h"

namespace quob {
namespace {

// quob-gui's own options. The archive path is described as an argument but never parsed as one:
// CommandLineText takes the whole text.
class WindowOptions {
  public:
    WindowOptions() {
        parser_.setApplicationDescription(QString::fromUtf8(texts::kWindowProgramDescription));
        parser_.addOption(help_);
        parser_.addOption(version_);
        parser_.addPositionalArgument(
            QString::fromUtf8(texts::kWindowArchiveArgument),
            QString::fromUtf8(texts::kWindowArchiveArgumentHelp),
            QStringLiteral("[%1]").arg(QString::fromUtf8(texts::kWindowArchiveArgument)));
    }

    StartRequest Read(const QStringList& arguments) {
        // parse() reports an unknown option by returning false, where process() would end the
        // program. With "-h a.quob" the parse succeeds, but the positional a.quob turns the
        // request into opening the window.
        if (arguments.size() < 2 || !parser_.parse(arguments) ||
            !parser_.positionalArguments().isEmpty()) {
            return StartRequest::OpenWindow;
        }
        if (parser_.isSet(help_)) {
            return StartRequest::ShowHelp;
        }
        // Neither option need be set here: a lone "--" parses without error and leaves no
        // positional argument.
        return parser_.isSet(version_) ? StartRequest::ShowVersion : StartRequest::OpenWindow;
    }

    QString Help() const { return parser_.helpText(); }

  private:
    QCommandLineParser parser_;
    QCommandLineOption help_{{QStringLiteral("h"), QStringLiteral("help")},
                             QString::fromUtf8(texts::kWindowHelpOptionHelp)};
    QCommandLineOption version_{{QStringLiteral("v"), QStringLiteral("version")},
                                QString::fromUtf8(texts::kWindowVersionOptionHelp)};
};

}  // namespace

QString CommandLineText(const QStringList& arguments) {
    // A path typed without quotes is put together again: the arguments quob-gui, my, old.quob give
    // "my old.quob". With the program name alone the result is empty.
    return arguments.mid(1).join(u' ').trimmed();
}

QString InitialArchivePath() {
    return QDir::homePath() + u'/' + QString::fromUtf8(texts::kNewArchiveFileName);
}

StartRequest ReadStartRequest(const QStringList& arguments) {
    return WindowOptions().Read(arguments);
}

QString HelpText() {
    return WindowOptions().Help();
}

QString VersionText() {
    return QStringLiteral("quob-gui (Quorvane Quob) %1\n").arg(QLatin1String(kVersion)) +
           QString::fromUtf8(kVersionNotice);
}

}  // namespace quob
