#include "app/command_line.h"

#include <QDir>

#include "app/ui_texts.h"

namespace quob {

QString CommandLineText(const QStringList& arguments) {
    return arguments.mid(1).join(u' ').trimmed();
}

QString InitialArchivePath() {
    return QDir::homePath() + u'/' + QString::fromUtf8(texts::kNewArchiveFileName);
}

}  // namespace quob
