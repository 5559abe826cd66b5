/*
 * Decides whether a name may be given to a member and words the refusals. NewMemberNameProblem
 * gives the first problem found, and UnstorableFileText adds what became of the file or archive.
 */
#include "messages/member_edits.h"

#include <vector>

#include "archive/member_name.h"
#include "messages/error_texts.h"
#include "messages/ui_texts.h"

namespace quob {
namespace {

// text with "%1", "%2"... replaced by the values in order.
std::string Filled(const char* text, const std::vector<std::string>& values) {
    std::string filled = text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string mark = std::to_string(i + 1);
        mark.insert(mark.begin(), '%');
        if (const std::size_t at = filled.find(mark); at != std::string::npos) {
            filled.replace(at, mark.size(), values[i]);
        }
    }
    return filled;
}

std::string Quoted(const std::string& name) {
    return "«" + name + "»";
}

}  // namespace

std::optional<std::string> NewMemberNameProblem(const std::string& utf8Name) {
    // Has to stay first: front() below needs a name that is not empty.
    if (const std::optional<NameRefusal> refusal = MemberNameProblem(utf8Name)) {
        return DescribeNameProblem(utf8Name, *refusal);
    }
    if (utf8Name.front() == '.') {
        return Filled(texts::kHiddenName, {Quoted(utf8Name)});
    }
    // size() counts bytes, not letters: 128 Cyrillic letters take 256 bytes in UTF-8 and are
    // refused.
    if (utf8Name.size() > kLongestNameBytes) {
        return Filled(texts::kNameTooLong, {Quoted(utf8Name), std::to_string(kLongestNameBytes)});
    }
    return std::nullopt;
}

std::string UnstorableFileText(const std::string& problem, bool skipped) {
    // problem already ends with its full stop, hence the leading spaces.
    return problem + (skipped ? " Файл не упакован." : " Архив не сохранён.");
}

std::string NameTakenText(const std::string& utf8Name) {
    return Filled(texts::kNameTaken, {Quoted(utf8Name)});
}

}  // namespace quob
