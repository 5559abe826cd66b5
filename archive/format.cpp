/*
 * Converts catalog entries between their text and their fields: FormatEntryText joins what
 * ParseEntryText splits.
 */
#include "archive/format.h"

#include <charconv>

#include "base/error.h"
#include "platform/codepage.h"

namespace quob {

namespace {

// Accepts a field only if the number fills it: "12x" stops before the end, an empty field has no
// digits and 2147483648 is out of range. A minus sign passes, so the sign is left for the caller
// to judge.
bool ParseInt32(std::string_view field, std::int32_t& value) {
    const char* first = field.data();
    const char* last = field.data() + field.size();
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && first != last;
}

}  // namespace

std::string FormatEntryText(std::string_view name1251, std::uint64_t start, std::uint64_t end) {
    // The name is copied as it is and must hold no '?', which would shift the fields when read
    // back.
    std::string text(name1251);
    text += kFieldSeparator;
    text += std::to_string(start);
    text += kFieldSeparator;
    text += std::to_string(end);
    return text;
}

CatalogEntry ParseEntryText(std::string_view entryText, const std::string& archivePath) {
    std::string_view fields[3];
    std::size_t fieldCount = 0;
    std::size_t fieldStart = 0;
    while (fieldCount < 3) {
        const std::size_t separator = entryText.find(kFieldSeparator, fieldStart);
        // Without a further separator the length is huge and substr cuts it to the rest of the
        // text, so "a?1?11" still yields "11" as its third field.
        fields[fieldCount++] = entryText.substr(fieldStart, separator - fieldStart);
        if (separator == std::string_view::npos) {
            break;
        }
        fieldStart = separator + 1;
    }
    CatalogEntry entry;
    if (fieldCount < 3 || !ParseInt32(fields[1], entry.start) ||
        !ParseInt32(fields[2], entry.end)) {
        throw Error(kErrorBadEntry, {.path = archivePath,
                                     .name = DisplayName(entryText),
                                     .reason = static_cast<int>(EntryProblem::kFields)});
    }
    entry.name1251 = std::string(fields[0]);
    return entry;
}

std::string DisplayName(std::string_view name1251) {
    return Windows1251ToUtf8(name1251).value_or(std::string(name1251));
}

}  // namespace quob
