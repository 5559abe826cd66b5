#pragma once

// Archives put together byte by byte, for fixtures that no writer would make.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "tests/support/byte_builders.h"

namespace quob::test {

// An archive from its parts: method, entry texts (each gets its terminator), extra catalog text
// after the last entry, and the data region.
inline Bytes MakeArchive(std::uint8_t method, std::initializer_list<std::string> entries,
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

}  // namespace quob::test
