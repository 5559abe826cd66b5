/*
 * Walks the text one UTF-8 sequence at a time: Utf8Length measures it, then ShownText copies it or
 * has AppendEscape spell it out. An invalid byte is escaped alone and the walk resumes at the next
 * one, so valid text after it survives.
 */
#include "platform/shown_text.h"

#include <cstdint>

namespace quob {
namespace {

void AppendEscape(std::string& out, const char* prefix, unsigned value) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += prefix;
    out += kHex[(value >> 4) & 0xF];
    out += kHex[value & 0xF];
}

// The length of the valid UTF-8 sequence at text[at], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[at + k]); };
    const auto continuation = [&](std::size_t k) {
        // The bounds test comes first, so a sequence cut off by the end of the text is invalid and
        // nothing past it is read.
        return at + k < text.size() && (byte(k) & 0xC0) == 0x80;
    };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    // 0xC0 and 0xC1 could only encode values below 0x80, which have a one-byte form.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continuation(1) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) {
            return 0;
        }
        const bool overlong = lead == 0xE0 && byte(1) < 0xA0;
        // 0xED followed by 0xA0 or more would encode U+D800 to U+DFFF.
        const bool surrogate = lead == 0xED && byte(1) >= 0xA0;
        return overlong || surrogate ? 0 : 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) {
            return 0;
        }
        const bool overlong = lead == 0xF0 && byte(1) < 0x90;
        // 0xF4 followed by 0x90 or more would exceed U+10FFFF.
        const bool tooLarge = lead == 0xF4 && byte(1) >= 0x90;
        return overlong || tooLarge ? 0 : 4;
    }
    return 0;
}

}  // namespace

std::string ShownText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[at]);
        const std::size_t length = Utf8Length(text, at);
        if (length == 0) {
            AppendEscape(out, "\\x", lead);
            ++at;
        } else if (lead < 0x20 || lead == 0x7F) {
            AppendEscape(out, "\\x", lead);
            ++at;
        } else if (lead == 0xC2 && static_cast<std::uint8_t>(text[at + 1]) < 0xA0) {
            AppendEscape(out, "\\u00", static_cast<std::uint8_t>(text[at + 1]) & 0xFF);
            at += 2;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

}  // namespace quob
