/*
 * Asks Qt for the desktop folder and returns it as UTF-8.
 */
#include "platform/special_folders.h"

#include <QStandardPaths>
#include <QString>

namespace quob {

std::string DesktopFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
}

}  // namespace quob
