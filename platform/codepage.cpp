#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>

#include "base/error.h"

namespace quob {

namespace {

class Converter {
  public:
    Converter(const char* to, const char* from) : handle_(::iconv_open(to, from)) {
        if (handle_ == reinterpret_cast<iconv_t>(-1)) {
            throw Error(errno,
                        std::string("Нет преобразования кодировки ") + from + " в " + to + ".");
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() { ::iconv_close(handle_); }

    std::optional<std::string> Convert(std::string_view input) {
        // At most 3 UTF-8 bytes per Windows-1251 byte, at most one byte per UTF-8 character.
        std::string output(input.size() * 3, '\0');
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char* out = output.data();
        std::size_t outLeft = output.size();
        ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        if (::iconv(handle_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
            ::iconv(handle_, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
            return std::nullopt;
        }
        output.resize(output.size() - outLeft);
        return output;
    }

  private:
    iconv_t handle_;
};

// Byte 0x98 is the one Windows-1251 leaves unassigned. The code page's home platform turns it into
// U+0098 and back, so names holding it came from there and must survive a round trip; iconv knows
// no such pair.
constexpr char kUnassignedByte = '\x98';
constexpr std::string_view kUnassignedUtf8 = "\xC2\x98";

// Converts text piece by piece between the occurrences of `mark`, putting `replacement` in the
// place of each. `mark` is a whole character in the input's encoding, and can only be found where
// one begins (a UTF-8 lead byte never follows as a continuation).
std::optional<std::string> ConvertAround(Converter& converter, std::string_view text,
                                         std::string_view mark, std::string_view replacement) {
    std::string result;
    for (;;) {
        const std::size_t at = text.find(mark);
        const std::optional<std::string> piece = converter.Convert(text.substr(0, at));
        if (!piece) {
            return std::nullopt;
        }
        result += *piece;
        if (at == std::string_view::npos) {
            return result;
        }
        result += replacement;
        text.remove_prefix(at + mark.size());
    }
}

}  // namespace

std::optional<std::string> Utf8ToWindows1251(std::string_view utf8Text) {
    Converter converter("WINDOWS-1251", "UTF-8");
    return ConvertAround(converter, utf8Text, kUnassignedUtf8,
                         std::string_view(&kUnassignedByte, 1));
}

std::optional<std::string> Windows1251ToUtf8(std::string_view cp1251Text) {
    Converter converter("UTF-8", "WINDOWS-1251");
    return ConvertAround(converter, cp1251Text, std::string_view(&kUnassignedByte, 1),
                         kUnassignedUtf8);
}

}  // namespace quob
