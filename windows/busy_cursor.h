#pragma once

#include <QGuiApplication>

namespace quob {

// The busy cursor over every window of the program while it lives; scopes nest. Dialogs shown
// meanwhile lift it (WidgetPerson), since there the person is asked, not kept waiting.
class BusyCursor {
  public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace quob
