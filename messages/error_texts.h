#pragma once

// The person's texts (Russian) for what the core reports: failures by their number, and the
// status texts of the archive's phases. The one place where these texts live; the window and the
// tool both show them.

#include <exception>
#include <string>

#include "archive/archive.h"
#include "archive/member_name.h"
#include "base/error.h"

namespace quob {

inline constexpr const char* kTextNotAnArchive = "Файл не является архивом Quorvane QUOB.";
inline constexpr const char* kTextNoCatalog = "Не обнаружен каталог файлов в архиве Quorvane QUOB.";

// The status text of a phase, e.g. "Сжатие файлов...".
std::string PhaseText(ArchivePhase phase);

// Whether a failure's text names the path of its facts: a window's message does; the tool's line
// "quob: FILE: text" has named it already, so its text leaves it out.
enum class PathMention { kInText, kNamedBefore };

// The text of a failure, built from its number and facts. Names and paths stand in it as they
// are: what shows it to a person passes it through ShownText.
std::string DescribeError(const Error& failure, PathMention mention = PathMention::kInText);

// The text of any failure that reaches an edge: a quob::Error as above, running out of memory,
// or another exception's own text.
std::string DescribeFailure(const std::exception& failure,
                            PathMention mention = PathMention::kInText);

// The sentence for a failed system call (errno value errorNumber) on path, e.g.
// "Нет доступа к файлу «/home/a/x.quob».", or "Нет доступа к файлу." when the path is named
// before it. Values without a text of their own get a general sentence with the number.
std::string DescribeErrno(int errorNumber, const std::string& path,
                          PathMention mention = PathMention::kInText);

// Why utf8Name cannot be a member, as one sentence naming it.
std::string DescribeNameProblem(const std::string& utf8Name, const NameRefusal& refusal);

}  // namespace quob
