#include "platform/codepage.h"

#include <array>
#include <cstdint>
#include <vector>

#include "platform/codepage_system.h"

namespace quob {

namespace {

// Both directions as tables, made once per process from the system's converter: a name costs a
// lookup per character instead of a converter of its own. The same rules apply to what each
// system's converter gives, so every system reads and writes the same bytes.
class Windows1251Tables {
  public:
    Windows1251Tables() {
        const std::array<std::string, 256> decodings = SystemWindows1251Decodings();
        for (int byte = 0; byte < 256; ++byte) {
            const std::string& utf8 = decodings[static_cast<std::size_t>(byte)];
            if (!utf8.empty() && utf8.size() <= sizeof decoded_[byte].bytes) {
                utf8.copy(decoded_[byte].bytes, utf8.size());
                decoded_[byte].length = static_cast<std::uint8_t>(utf8.size());
            }
        }
        // Byte 0x98 is the one Windows-1251 leaves unassigned. The code page's home platform
        // turns it into U+0098 and back, so names holding it came from there and must survive a
        // round trip; not every converter knows that pair.
        if (decoded_[kUnassignedByte].length == 0) {
            decoded_[kUnassignedByte] = {{'\xC2', '\x98', 0}, 2};
        }
        for (int byte = 0; byte < 256; ++byte) {
            const std::string_view utf8 = Decode(static_cast<std::uint8_t>(byte));
            if (utf8.empty()) {
                continue;
            }
            std::size_t at = 0;
            const std::int32_t codePoint = NextCodePoint(utf8, at);
            if (codePoint >= static_cast<std::int32_t>(encoded_.size())) {
                encoded_.resize(static_cast<std::size_t>(codePoint) + 1, -1);
            }
            encoded_[static_cast<std::size_t>(codePoint)] = static_cast<std::int16_t>(byte);
        }
    }

    // The UTF-8 form of one Windows-1251 byte; empty when the byte stands for no character.
    std::string_view Decode(std::uint8_t byte) const {
        return {decoded_[byte].bytes, decoded_[byte].length};
    }

    // The Windows-1251 byte of a character, or -1.
    int Encode(std::int32_t codePoint) const {
        return codePoint >= 0 && static_cast<std::size_t>(codePoint) < encoded_.size()
                   ? encoded_[static_cast<std::size_t>(codePoint)]
                   : -1;
    }

    // The character that starts at text[at], advancing at past it; -1 for bytes that are not
    // well-formed UTF-8 (a stray continuation, an overlong form, a surrogate, a cut-off end).
    static std::int32_t NextCodePoint(std::string_view text, std::size_t& at) {
        const auto lead = static_cast<std::uint8_t>(text[at++]);
        if (lead < 0x80) {
            return lead;
        }
        int continuations = 0;
        std::int32_t codePoint = 0;
        std::int32_t smallest = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuations = 1;
            codePoint = lead & 0x1F;
            smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuations = 2;
            codePoint = lead & 0x0F;
            smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuations = 3;
            codePoint = lead & 0x07;
            smallest = 0x10000;
        } else {
            return -1;
        }
        for (int k = 0; k < continuations; ++k) {
            if (at == text.size()) {
                return -1;
            }
            const auto next = static_cast<std::uint8_t>(text[at++]);
            if ((next & 0xC0) != 0x80) {
                return -1;
            }
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        if (codePoint < smallest || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return -1;
        }
        return codePoint;
    }

  private:
    static constexpr std::uint8_t kUnassignedByte = 0x98;

    struct Decoded {
        char bytes[3] = {};
        std::uint8_t length = 0;
    };
    std::array<Decoded, 256> decoded_{};
    std::vector<std::int16_t> encoded_;
};

const Windows1251Tables& Tables() {
    static const Windows1251Tables tables;
    return tables;
}

}  // namespace

std::optional<std::string> Utf8ToWindows1251(std::string_view utf8Text) {
    const Windows1251Tables& tables = Tables();
    std::string output;
    output.reserve(utf8Text.size());
    for (std::size_t at = 0; at < utf8Text.size();) {
        const int byte = tables.Encode(Windows1251Tables::NextCodePoint(utf8Text, at));
        if (byte < 0) {
            return std::nullopt;
        }
        output += static_cast<char>(byte);
    }
    return output;
}

std::optional<std::string> Windows1251ToUtf8(std::string_view cp1251Text) {
    const Windows1251Tables& tables = Tables();
    std::string output;
    output.reserve(cp1251Text.size() * 2);
    for (const char byte : cp1251Text) {
        const std::string_view character = tables.Decode(static_cast<std::uint8_t>(byte));
        if (character.empty()) {
            return std::nullopt;
        }
        output += character;
    }
    return output;
}

}  // namespace quob
