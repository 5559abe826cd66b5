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

}  // namespace

std::optional<std::string> Utf8ToWindows1251(std::string_view utf8Text) {
    Converter converter("WINDOWS-1251", "UTF-8");
    return converter.Convert(utf8Text);
}

std::optional<std::string> Windows1251ToUtf8(std::string_view cp1251Text) {
    Converter converter("UTF-8", "WINDOWS-1251");
    return converter.Convert(cp1251Text);
}

}  // namespace quob
