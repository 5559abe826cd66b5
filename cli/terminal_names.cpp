/*
 * Quotes names so that a shell would read them back as the same bytes while a terminal shows them
 * harmlessly. QuotedName first checks whether the name can stay as it is, then, if not, builds it
 * from quoted and escaped runs. PrintableLength drives both passes by telling a whole character
 * from a byte to escape. NameFor applies this only when the stream is a terminal.
 */
#include "cli/terminal_names.h"

#include <stdio.h>

#include <cstdint>
#include <cstring>

#include "platform/terminal.h"

namespace quob::cli {
namespace {

// The length of the printable UTF-8 character at name[i], or 0 for a control character or a
// byte that starts no valid sequence.
std::size_t PrintableLength(const std::string& name, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(name[k]); };
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) {
        return (lead >= 0x20 && lead != 0x7F) ? 1 : 0;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > name.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // Indexed by length: the smallest code that needs that many bytes. C0 AF decodes to 0x2F,
    // below 0x80, so this overlong form of "/" is rejected. Surrogates and codes above 0x10FFFF
    // are rejected too.
    constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool wellFormed =
        code >= kSmallest[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    // These are control characters although validly encoded, as C2 80 to C2 9F, so they are
    // escaped like those below 0x20.
    const bool c1Control = code >= 0x80 && code <= 0x9F;
    return wellFormed && !c1Control ? length : 0;
}

// c must not be NUL: strchr would find the terminator and call it plain. QuotedName asks only
// after PrintableLength has ruled control characters out. "#" and "~" are special to a shell at
// the start of a word, hence first.
bool NeedsNoQuotes(char c, bool first) {
    if (static_cast<std::uint8_t>(c) >= 0x80) {
        return true;  // letters of other alphabets; checked for validity elsewhere
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    if (std::strchr("%+,-./:=@_", c) != nullptr) {
        return true;
    }
    return !first && (c == '#' || c == '~');
}

std::string Escaped(std::uint8_t byte) {
    switch (byte) {
        case '\a':
            return "\\a";
        case '\b':
            return "\\b";
        case '\t':
            return "\\t";
        case '\n':
            return "\\n";
        case '\v':
            return "\\v";
        case '\f':
            return "\\f";
        case '\r':
            return "\\r";
        default:
            break;
    }
    // Three digits are written even for small values, so a digit that follows in the name cannot
    // join the escape: 0x1B gives \033, 0xC2 gives \302.
    const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                          static_cast<char>('0' + ((byte >> 3) & 7)),
                          static_cast<char>('0' + (byte & 7)), '\0'};
    return octal;
}

}  // namespace

std::string QuotedName(const std::string& name) {
    bool plain = !name.empty();
    for (std::size_t i = 0; i < name.size() && plain;) {
        const std::size_t length = PrintableLength(name, i);
        plain = length > 0 && NeedsNoQuotes(name[i], i == 0);
        i += length;
    }
    if (plain) {
        return name;
    }

    std::string shown;
    // At most one of the two flags is set at a time, and each run is closed before the other kind
    // opens. "a", a newline and "b" come out as 'a'$'\n''b', which a shell joins into one word.
    bool inQuotes = false;
    bool inEscapes = false;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = PrintableLength(name, i);
        if (length == 0) {
            if (inQuotes) {
                shown += '\'';
                inQuotes = false;
            }
            if (!inEscapes) {
                shown += "$'";
                inEscapes = true;
            }
            shown += Escaped(static_cast<std::uint8_t>(name[i]));
            // Moves on by one byte only, so the bytes after a broken lead are each examined
            // afresh.
            ++i;
            continue;
        }
        if (inEscapes) {
            shown += '\'';
            inEscapes = false;
        }
        if (!inQuotes) {
            shown += '\'';
            inQuotes = true;
        }
        if (name[i] == '\'') {
            // Closes the quotes, adds an escaped quote and opens them again, so inQuotes stays
            // true.
            shown += "'\\''";
        } else {
            shown.append(name, i, length);
        }
        i += length;
    }
    if (inQuotes || inEscapes || shown.empty()) {
        // An empty name never enters the loop and is shown as ''.
        shown += shown.empty() ? "''" : "'";
    }
    return shown;
}

bool IsTerminal(std::FILE* stream) {
    return quob::IsTerminal(::fileno(stream));
}

// stream must be the one the name will be written to, as standard output and standard error may go
// to different places.
std::string NameFor(std::FILE* stream, const std::string& name) {
    return IsTerminal(stream) ? QuotedName(name) : name;
}

}  // namespace quob::cli
