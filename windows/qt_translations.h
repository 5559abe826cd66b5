#pragma once

#include <QLocale>

class QTranslator;

namespace quob {

// Installs Qt's own translations (the file dialog, the input and message boxes) for the
// languages of locale, from the system's Qt translations folder. Returns the translator, owned
// by the application, or null when the system has none for those languages.
QTranslator* InstallQtTranslations(const QLocale& locale = QLocale());

}  // namespace quob
