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

std::string Refusal(const std::string& utf8Name, const std::string& reason) {
    return "Имя файла «" + utf8Name + "» недопустимо в архиве: " + reason + ".";
}

}  // namespace

std::optional<std::string> MemberNameProblem(const std::string& utf8Name) {
    if (utf8Name.empty()) {
        return std::string("Пустое имя файла недопустимо в архиве.");
    }
    if (utf8Name == "." || utf8Name == "..") {
        return Refusal(utf8Name, "это не имя файла");
    }
    for (const char character : utf8Name) {
        if (kForbiddenCharacters.find(character) != std::string_view::npos) {
            return Refusal(utf8Name, std::string("в нём есть знак «") + character + "»");
        }
        if (IsControlCharacter(static_cast<unsigned char>(character))) {
            return Refusal(utf8Name, "в нём есть управляющий символ");
        }
    }
    if (!Utf8ToWindows1251(utf8Name)) {
        return Refusal(utf8Name, "в нём есть символы, которых нет в кодировке Windows-1251");
    }
    return std::nullopt;
}

}  // namespace quob
