/*
 * Reads the user's decimal separator from Windows as UTF-8.
 */
#include <windows.h>

#include "platform/locale_numbers.h"
#include "platform/win32_support.h"

namespace quob {

std::string LocaleDecimalPoint() {
    wchar_t point[8] = {};
    // The length counts the terminator: 1 means empty, 0 failure.
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, point, 8) <= 1) {
        return ".";
    }
    return win32::Utf8(point);
}

}  // namespace quob
