#pragma once

// Archives put together byte by byte, for fixtures that no writer would make.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/byte_builders.h"

namespace quob::test {

// An archive from its parts: method, entry texts (each gets its terminator), extra catalog text
// after the last entry, and the data region.
inline Bytes MakeArchive(std::uint8_t method, const std::vector<std::string>& entries,
                         const Bytes& data, const std::string& trailingText = "") {
    Bytes archive = BytesOf("QUOB1");
    archive.push_back(method);
    archive.push_back(0x01);
    for (const std::string& entry : entries) {
        archive.insert(archive.end(), entry.begin(), entry.end());
        archive.push_back(0x02);
    }
    archive.insert(archive.end(), trailingText.begin(), trailingText.end());
    archive.push_back(0x01);
    archive.insert(archive.end(), data.begin(), data.end());
    return archive;
}

// A stored archive whose members m0, m1, ... all name the whole data region: small on disk,
// `members` times its data when extracted.
inline Bytes OverlappingArchive(int members, const Bytes& data) {
    std::vector<std::string> entries;
    for (int i = 0; i < members; ++i) {
        // Appended piece by piece: GCC 12 at -O3 takes "m" + std::string for an overlapping copy.
        std::string entry = "m";
        entry += std::to_string(i);
        entry += "?1?";
        entry += std::to_string(data.size() + 1);
        entries.push_back(entry);
    }
    return MakeArchive(0, entries, data);
}

}  // namespace quob::test
