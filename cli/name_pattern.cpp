/*
 * Matches a name against a shell pattern by walking both strings together, one UTF-8 character at
 * a time. MatchFrom takes one pattern element per character and calls itself only for "*", to try
 * the rest of the pattern at later places in the name. MatchSet handles a bracketed set.
 * NextCharacter decodes pattern and name alike, so code points are compared, not bytes.
 */
#include "cli/name_pattern.h"

#include <cstdint>

namespace quob::cli {
namespace {

// The character (UTF-8 sequence) at text[at]: its code point, and the position after it. A byte
// that starts no sequence is a character of its own.
std::uint32_t NextCharacter(const std::string& text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 1 || at + length > text.size()) {
        ++at;
        return lead;
    }
    // The shift keeps the payload bits of the lead byte: mask 0x1F, 0x0F or 0x07 for lengths 2, 3
    // and 4. "ё" is D1 91: the lead gives 0x11, and 0x11 << 6 | 0x11 is 0x451.
    std::uint32_t codePoint = lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[at + k]);
        if ((byte & 0xC0) != 0x80) {
            ++at;
            return lead;
        }
        codePoint = (codePoint << 6) | (byte & 0x3Fu);
    }
    at += length;
    return codePoint;
}

// Matches the set that opens at pattern[at] ("[") against character; on success moves at past
// the set. Returns false with at unchanged when the set has no closing "]".
bool MatchSet(const std::string& pattern, std::size_t& at, std::uint32_t character, bool& matched) {
    std::size_t next = at + 1;
    const bool negated = next < pattern.size() && (pattern[next] == '!' || pattern[next] == '^');
    if (negated) {
        ++next;
    }
    bool found = false;
    bool first = true;
    // The loop goes on after a hit, as it still has to find the closing "]". A "]" in first place
    // belongs to the set: "[]a]" matches "]" or "a".
    while (next < pattern.size() && (first || pattern[next] != ']')) {
        first = false;
        if (pattern[next] == '\\' && next + 1 < pattern.size()) {
            ++next;
        }
        const std::uint32_t low = NextCharacter(pattern, next);
        std::uint32_t high = low;
        // A "-" just before the closing "]" makes no range: "[a-]" matches "a" or "-".
        if (next + 1 < pattern.size() && pattern[next] == '-' && pattern[next + 1] != ']') {
            ++next;
            if (pattern[next] == '\\' && next + 1 < pattern.size()) {
                ++next;
            }
            high = NextCharacter(pattern, next);
        }
        found = found || (character >= low && character <= high);
    }
    if (next >= pattern.size()) {
        return false;
    }
    at = next + 1;
    matched = found != negated;
    return true;
}

bool MatchFrom(const std::string& pattern, std::size_t p, const std::string& name, std::size_t n) {
    while (p < pattern.size()) {
        if (pattern[p] == '*') {
            while (p < pattern.size() && pattern[p] == '*') {
                ++p;
            }
            if (p == pattern.size()) {
                return true;
            }
            // The end of the name is not tried: what follows the stars begins with something other
            // than "*", which needs at least one character.
            for (std::size_t from = n; from < name.size();) {
                if (MatchFrom(pattern, p, name, from)) {
                    return true;
                }
                NextCharacter(name, from);
            }
            return false;
        }
        if (n == name.size()) {
            return false;
        }
        const std::uint32_t character = NextCharacter(name, n);
        if (pattern[p] == '?') {
            ++p;
            continue;
        }
        // An unclosed "[" leaves p where it was, so control falls through to the literal
        // comparison below.
        if (pattern[p] == '[') {
            bool matched = false;
            if (MatchSet(pattern, p, character, matched)) {
                if (!matched) {
                    return false;
                }
                continue;
            }
        }
        if (pattern[p] == '\\' && p + 1 < pattern.size()) {
            ++p;
        }
        std::size_t q = p;
        const std::uint32_t wanted = NextCharacter(pattern, q);
        if (wanted != character) {
            return false;
        }
        p = q;
    }
    // The pattern is used up, so the name must be too: "a" does not match "ab".
    return n == name.size();
}

}  // namespace

bool NameMatches(const std::string& pattern, const std::string& name) {
    return MatchFrom(pattern, 0, name, 0);
}

}  // namespace quob::cli
