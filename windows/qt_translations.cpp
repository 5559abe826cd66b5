/*
 * Loads the qtbase catalogue for a locale and keeps the translator only if both loading and
 * installing succeed.
 */
#include "windows/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace quob {

QTranslator* InstallQtTranslations(const QLocale& locale) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator)) {
        return translator;
    }
    // The application is already its parent, so it would otherwise linger until exit.
    delete translator;
    return nullptr;
}

}  // namespace quob
