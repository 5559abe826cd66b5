#pragma once

// Byte strings for fixtures, written the short way: from text, from hex, joined and repeated.

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace quob::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// "00 01 FF" -> {0x00, 0x01, 0xFF}
inline Bytes Hex(const std::string& text) {
    Bytes bytes;
    std::istringstream in(text);
    std::string item;
    while (in >> item) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(item, nullptr, 16)));
    }
    return bytes;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

inline Bytes Repeat(std::uint8_t value, std::size_t n) {
    return Bytes(n, value);
}

// 01 02 ... FE: every byte value but the two extremes, once each and without runs.
inline Bytes Ascending254() {
    Bytes bytes;
    for (int v = 1; v <= 0xFE; ++v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return bytes;
}

}  // namespace quob::test
