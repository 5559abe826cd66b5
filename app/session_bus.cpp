#include "app/session_bus.h"

#include <QFileInfo>
#include <QtGlobal>

namespace quob {

void KeepASessionBusFromBeingLaunched() {
#ifdef Q_OS_UNIX
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return;
    }
    // The bus libdbus looks for first when no address is given.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists()) {
        return;
    }
    // No transport of this name exists: every connection fails at once, and nothing is started.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
#endif
}

}  // namespace quob
