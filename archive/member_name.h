#pragma once

// The rule for names an archive can hold: what the writer refuses and the reader rejects.

#include <optional>
#include <string>

#include "base/error.h"

namespace quob {

// Why a name cannot be stored; carried as ErrorFacts::reason.
enum class NameProblem {
    kEmpty = 1,
    kNotAName,            // "." or ".."
    kForbiddenCharacter,  // the character is given
    kControlCharacter,
    kOutsideCodePage,  // a character Windows-1251 lacks
    kUnknownByte,      // a stored byte that stands for no character
};

struct NameRefusal {
    NameProblem problem;
    char character = 0;  // for kForbiddenCharacter
};

// Empty when utf8Name can be stored faithfully; otherwise why not. Refused: empty, ".", "..", a
// "?", "\", "/", ":" or a control character below U+0020, or a character Windows-1251 lacks.
// DEL (U+007F) and U+0098 are names like any other.
std::optional<NameRefusal> MemberNameProblem(const std::string& utf8Name);

// Whether two names stand for one member: the archive's names are told apart without regard to
// letter case (Latin and Cyrillic), as the file systems of the format's home platform do.
bool SameMemberName(const std::string& utf8Left, const std::string& utf8Right);

// The failure `number` for the refused name, with archivePath (when there is one) as its path.
Error NameError(int number, const std::string& archivePath, const std::string& utf8Name,
                const NameRefusal& refusal);

}  // namespace quob
