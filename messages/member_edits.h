#pragma once

// The rules an add or a rename follows for the name it gives a member, with the sentences that
// refuse one: the window's commands and the tool's follow the same.

#include <cstddef>
#include <optional>
#include <string>

namespace quob {

// The longest file name the file systems here take, in bytes of UTF-8.
inline constexpr std::size_t kLongestNameBytes = 255;

// Why utf8Name cannot become a member's name, as one sentence naming it, or nothing. Beyond what
// an archive can hold (MemberNameProblem), a name starting with "." would make the member a
// hidden file, which no save or listing sees, and a name longer than kLongestNameBytes could not
// be extracted.
std::optional<std::string> NewMemberNameProblem(const std::string& utf8Name);

// A file that pack or add cannot store, because of the problem with its name (from
// NewMemberNameProblem): the archive is then not saved, or, when skipped, only that file is left
// out.
std::string UnstorableFileText(const std::string& problem, bool skipped);

// The refusal of a rename to a name that another member has (SameMemberName).
std::string NameTakenText(const std::string& utf8Name);

}  // namespace quob
