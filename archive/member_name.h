#pragma once

// The rule for names an archive can hold: what the writer refuses and the reader rejects.

#include <optional>
#include <string>

namespace quob {

// Empty when utf8Name can be stored faithfully; otherwise the Russian description of why not,
// naming the file. Refused: empty, ".", "..", a "?", "\", "/", ":" or control character, or a
// character Windows-1251 lacks.
std::optional<std::string> MemberNameProblem(const std::string& utf8Name);

}  // namespace quob
