/*
 * Turns a definition text into a list of buttons, each with its bag of typed properties. The text
 * is read line by line: a header opens a new button, and each property line goes to the button
 * opened last. The first bad line throws, so a caller gets the whole list or none of it.
 */
#include "controls/stored_buttons.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <optional>

#include "base/error.h"
#include "base/error_numbers.h"

namespace quob {
namespace {

// The message travels in name and the line number in detail; DescribeError reads them back from
// those same fields.
[[noreturn]] void Fail(int lineNumber, const QString& what) {
    throw Error(kErrorButtonsMalformed,
                {.name = what.toStdString(), .detail = std::to_string(lineNumber)});
}

std::optional<QString> UnquoteText(const QString& value) {
    // The length test keeps a lone quote from serving as both the opening and the closing one.
    if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"')) {
        return std::nullopt;
    }
    QString text;
    const qsizetype end = value.size() - 1;
    for (qsizetype at = 1; at < end; ++at) {
        QChar character = value[at];
        if (character == u'"') {
            return std::nullopt;
        }
        if (character == u'\\') {
            // A backslash just before the closing quote has nothing to escape, so "a\" is refused,
            // while "a\"b" gives a"b.
            if (++at == end) {
                return std::nullopt;
            }
            character = value[at];
            if (character != u'"' && character != u'\\') {
                return std::nullopt;
            }
        }
        text.append(character);
    }
    return text;
}

QVariant ParseValue(const QString& value, int lineNumber) {
    if (value.startsWith(u'"')) {
        const std::optional<QString> text = UnquoteText(value);
        if (!text) {
            Fail(lineNumber, QStringLiteral("badly quoted text"));
        }
        return *text;
    }
    if (value.compare(u"True", Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (value.compare(u"False", Qt::CaseInsensitive) == 0) {
        return false;
    }
    bool isNumber = false;
    // Numbers must fit 32 bits: 2147483648 is refused like a word. An empty value, as in "key =",
    // ends here too.
    const qint32 number = value.toInt(&isNumber);
    if (!isNumber) {
        Fail(lineNumber, QStringLiteral("\"%1\" is not a text, a Boolean or a number").arg(value));
    }
    return number;
}

}  // namespace

std::vector<StoredButton> ParseStoredButtons(const QString& text) {
    static const QRegularExpression header(
        QStringLiteral(R"(^\[\s*([A-Za-z_][A-Za-z0-9_]*)\s*(?:\(\s*(\d+)\s*\))?\s*\]$)"));
    static const QRegularExpression property(
        QStringLiteral(R"(^([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(.*)$)"));

    std::vector<StoredButton> buttons;
    const QStringList lines = text.split(u'\n');
    for (qsizetype at = 0; at < lines.size(); ++at) {
        const int lineNumber = static_cast<int>(at + 1);
        // Trimming also removes the carriage return of Windows line ends, which would otherwise
        // defeat the patterns.
        const QString line = lines[at].trimmed();
        // "#" counts only at the start of a line; after a value it is part of that value.
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (const QRegularExpressionMatch block = header.match(line); block.hasMatch()) {
            const QString index = block.captured(2);
            // "[cmd(2)]" gives index 2, "[cmd]" gives -1.
            buttons.push_back({block.captured(1), index.isEmpty() ? -1 : index.toInt(), {}});
            continue;
        }
        const QRegularExpressionMatch entry = property.match(line);
        if (!entry.hasMatch()) {
            Fail(lineNumber, QStringLiteral("expected [name(index)] or key = value"));
        }
        if (buttons.empty()) {
            Fail(lineNumber, QStringLiteral("a value before the first [name(index)]"));
        }
        // Taken afresh for each line, because push_back may move the buttons and leave an older
        // reference dangling.
        PropertyBag& bag = buttons.back().properties;
        const QString key = entry.captured(1);
        if (bag.Contains(key)) {
            Fail(lineNumber, QStringLiteral("\"%1\" is given twice").arg(key));
        }
        // No default can equal a stored value here: the bag keeps every entry of the file.
        bag.WriteProperty(key, ParseValue(entry.captured(2), lineNumber), QVariant());
    }
    return buttons;
}

std::vector<StoredButton> LoadStoredButtons(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(kErrorButtonsUnreadable,
                    {.path = path.toStdString(), .detail = file.errorString().toStdString()});
    }
    return ParseStoredButtons(QString::fromUtf8(file.readAll()));
}

}  // namespace quob
