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

}  // namespace quob
