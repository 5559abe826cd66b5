#pragma once

// Qt strings from the UTF-8 literals the tests are written in.

#include <QString>
#include <QStringList>
#include <initializer_list>

namespace quob::test {

inline QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

inline QStringList Names(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* name : names) {
        list << Utf8(name);
    }
    return list;
}

}  // namespace quob::test
