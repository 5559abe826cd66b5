#pragma once

// The rule for names an archive can hold: what the writer refuses and the reader rejects.

#include <optional>
#include <string>

namespace quob {

// Empty when utf8Name can be stored faithfully; otherwise the Russian description of why not,
// naming the file. Refused: empty, ".", "..", a "?", "\", "/", ":" or a control character below
// U+0020, or a character Windows-1251 lacks. DEL (U+007F) and U+0098 are names like any other.
std::optional<std::string> MemberNameProblem(const std::string& utf8Name);

}  // namespace quob
