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

}  // namespace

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
