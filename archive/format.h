#pragma once

// The byte layout of an archive and the text of its catalog entries, shared by writer and reader.
// Offsets inside the data region are 1-based with an exclusive end, as signed 32-bit numbers.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error_numbers.h"

namespace quob {

inline constexpr std::string_view kSignature = "QUOB1";
inline constexpr std::uint8_t kCatalogStartByte = 0x01;
inline constexpr std::uint8_t kCatalogEndByte = 0x01;
inline constexpr std::uint8_t kEntryTerminator = 0x02;
inline constexpr char kFieldSeparator = '?';

// Signature, method code and catalog-start byte.
inline constexpr std::uint64_t kHeaderSize = 7;
// Every archive must stay below this size: its offsets are signed 32-bit numbers.
inline constexpr std::uint64_t kArchiveSizeLimit = std::uint64_t{1} << 31;

// Why an entry is malformed; carried as ErrorFacts::reason of kErrorBadEntry.
enum class EntryProblem {
    kFields,   // fewer than three fields, or a start or end that is no signed 32-bit number
    kTooLong,  // longer than any name could make it
};

// One catalog entry as it stands in the archive: the name in Windows-1251 and its range.
struct CatalogEntry {
    std::string name1251;
    std::int32_t start = 0;
    std::int32_t end = 0;
};

// "name?start?end" with start and end in plain decimal digits.
std::string FormatEntryText(std::string_view name1251, std::uint64_t start, std::uint64_t end);

// Reads the first three fields of an entry text; further fields are ignored. Throws quob::Error
// (kErrorBadEntry, naming archivePath) when there are fewer than three fields or start or end is
// not a signed 32-bit decimal number.
CatalogEntry ParseEntryText(std::string_view entryText, const std::string& archivePath);

// Windows-1251 text made fit for a message, as UTF-8.
std::string DisplayName(std::string_view name1251);

}  // namespace quob
