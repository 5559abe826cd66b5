#pragma once

// The window's way with a desktop that runs no session bus.

namespace quob {

// Where no session bus is known (DBUS_SESSION_BUS_ADDRESS unset or empty, and no bus socket in
// XDG_RUNTIME_DIR), sets DBUS_SESSION_BUS_ADDRESS to an address that never connects, so that
// no part of Qt (the accessibility bridge, the platform theme) has libdbus start a bus of its own
// (dbus-launch and a dbus-daemon, which would outlive the window). A bus that runs is left to be
// used. Call before the QApplication is made; does nothing on Windows.
void KeepASessionBusFromBeingLaunched();

}  // namespace quob
