#include "archive/member_name.h"

#include "platform/codepage.h"

namespace quob {

namespace {

constexpr std::string_view kForbiddenCharacters = "?\\/:";

// Below U+0020, which no file name of the format's home platform holds and which its reader
// refuses. DEL and U+0098 are allowed there, so archives do hold them.
bool IsControlCharacter(unsigned char byte) {
    return byte < 0x20;
}

// The lower-case form of the letters that have a case in Windows-1251: Latin A-Z, Cyrillic
// А-Я, the letters Ѐ-Џ of the other Cyrillic alphabets and Ґ. Anything else is kept as it is,
// so a byte that is no UTF-8 still compares as itself.
std::string LowerCaseLetters(const std::string& utf8) {
    std::string lower;
    lower.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 'A' && byte <= 'Z') {
            lower += static_cast<char>(byte + ('a' - 'A'));
            continue;
        }
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        if ((byte == 0xD0 || byte == 0xD2) && (next & 0xC0) == 0x80) {
            unsigned codePoint = ((byte & 0x1Fu) << 6) | (next & 0x3Fu);
            if (codePoint >= 0x0400 && codePoint <= 0x040F) {
                codePoint += 0x50;
            } else if (codePoint >= 0x0410 && codePoint <= 0x042F) {
                codePoint += 0x20;
            } else if (codePoint == 0x0490) {
                codePoint = 0x0491;
            }
            lower += static_cast<char>(0xC0 | (codePoint >> 6));
            lower += static_cast<char>(0x80 | (codePoint & 0x3F));
            ++i;
            continue;
        }
        lower += static_cast<char>(byte);
    }
    return lower;
}

}  // namespace

bool SameMemberName(const std::string& utf8Left, const std::string& utf8Right) {
    return utf8Left.size() == utf8Right.size() &&
           LowerCaseLetters(utf8Left) == LowerCaseLetters(utf8Right);
}

std::optional<NameRefusal> MemberNameProblem(const std::string& utf8Name) {
    if (utf8Name.empty()) {
        return NameRefusal{NameProblem::kEmpty};
    }
    if (utf8Name == "." || utf8Name == "..") {
        return NameRefusal{NameProblem::kNotAName};
    }
    for (const char character : utf8Name) {
        if (kForbiddenCharacters.find(character) != std::string_view::npos) {
            return NameRefusal{NameProblem::kForbiddenCharacter, character};
        }
        if (IsControlCharacter(static_cast<unsigned char>(character))) {
            return NameRefusal{NameProblem::kControlCharacter};
        }
    }
    if (!Utf8ToWindows1251(utf8Name)) {
        return NameRefusal{NameProblem::kOutsideCodePage};
    }
    return std::nullopt;
}

Error NameError(int number, const std::string& archivePath, const std::string& utf8Name,
                const NameRefusal& refusal) {
    return Error(number, {.path = archivePath,
                          .name = utf8Name,
                          .detail = refusal.character != 0 ? std::string(1, refusal.character) : "",
                          .reason = static_cast<int>(refusal.problem)});
}

}  // namespace quob
