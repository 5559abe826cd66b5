#pragma once

// The whole-file helpers of file_contents.h for tests that speak Qt's types.

#include <QByteArray>
#include <QString>
#include <string_view>

#include "tests/support/file_contents.h"

namespace quob::test {

inline QByteArray ReadBytes(const QString& path) {
    return QByteArray::fromStdString(ReadFile(path.toStdString()));
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    WriteFile(path.toStdString(),
              std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace quob::test
