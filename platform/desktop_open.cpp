/*
 * Passes the path to Qt as a file URL, keeping characters like # in the name.
 */
#include "platform/desktop_open.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace quob {

bool OpenWithDesktop(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace quob
