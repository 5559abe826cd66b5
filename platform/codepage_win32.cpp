/*
 * Fills the table through UTF-16: each byte is widened by the system alone, then turned into
 * UTF-8.
 */
#include <windows.h>

#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/codepage_system.h"
#include "platform/win32_support.h"

namespace quob {

std::array<std::string, 256> SystemWindows1251Decodings() {
    constexpr UINT kWindows1251 = 1251;
    if (!::IsValidCodePage(kWindows1251)) {
        throw Error(kErrorNoCodePage);
    }
    std::array<std::string, 256> decodings;
    for (int byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        wchar_t out[2];
        // With MB_ERR_INVALID_CHARS a byte without a character makes the call return 0, so its
        // entry stays empty.
        const int length =
            ::MultiByteToWideChar(kWindows1251, MB_ERR_INVALID_CHARS, &in, 1, out, 2);
        if (length > 0) {
            // An input length of 1 gives no terminating null, so the length is passed explicitly.
            decodings[static_cast<std::size_t>(byte)] =
                win32::Utf8(std::wstring_view(out, static_cast<std::size_t>(length)));
        }
    }
    return decodings;
}

}  // namespace quob
