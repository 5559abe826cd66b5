#pragma once

#include <QString>
#include <QStringList>

namespace quob {

// The command-line text the program opens: arguments (as QCoreApplication::arguments() gives
// them, with the program first and Qt's own options already removed) after the program,
// joined with single blanks and trimmed. Nothing is unquoted or split.
QString CommandLineText(const QStringList& arguments);

// The path box's text at start: "Новый архив.quob" in the person's home folder.
QString InitialArchivePath();

enum class StartRequest { OpenWindow, ShowHelp, ShowVersion };

// What the arguments (the program first) ask of quob-gui. Only arguments made of nothing but
// -h/--help and -v/--version ask for help (which wins) or the version; any other text, however
// it looks, is the archive path that CommandLineText reads, so the window opens.
StartRequest ReadStartRequest(const QStringList& arguments);

// The answers to --help and --version, as printed on standard output. HelpText names the program
// as the running QCoreApplication was started.
QString HelpText();
QString VersionText();

}  // namespace quob
