/*
 * Turns a filter of description and pattern pairs, separated by '|', into Qt name filters.
 */
#include "app/person.h"

namespace quob {
namespace {

QString QtPatterns(const QString& patterns) {
    QStringList parts = patterns.split(u';', Qt::SkipEmptyParts);
    for (QString& part : parts) {
        part = part.trimmed();
        // As a wildcard "*.*" demands a dot, so names without one would not be listed.
        if (part == QStringLiteral("*.*")) {
            part = QStringLiteral("*");
        }
    }
    return parts.join(u' ');
}

}  // namespace

QStringList FileDialogNameFilters(const QString& filter) {
    const QStringList pieces = filter.split(u'|');
    QStringList nameFilters;
    // A last piece without a partner is dropped.
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        const QString& description = pieces.at(i);
        const QString& patterns = pieces.at(i + 1);
        // "Text (*.txt)|*.txt" keeps its description as it is, while "All|*.*" becomes "All (*)".
        if (description.endsWith(u'(' + patterns + u')') &&
            !patterns.contains(QStringLiteral("*.*"))) {
            nameFilters << description;
        } else {
            nameFilters << description + QStringLiteral(" (") + QtPatterns(patterns) + u')';
        }
    }
    return nameFilters;
}

}  // namespace quob
