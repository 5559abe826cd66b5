/*
 * Fills the table by giving iconv one byte per call, so a byte it rejects leaves only its own
 * entry empty.
 */
#include <iconv.h>

#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/codepage_system.h"

namespace quob {

std::array<std::string, 256> SystemWindows1251Decodings() {
    const iconv_t converter = ::iconv_open("UTF-8", "WINDOWS-1251");
    // iconv_open reports failure as -1 cast to the handle type, not as null.
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        throw Error(kErrorNoCodePage);
    }
    std::array<std::string, 256> decodings;
    for (int byte = 0; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        char* inPointer = &in;
        std::size_t inLeft = 1;
        char out[8];
        char* outPointer = out;
        std::size_t outLeft = sizeof out;
        ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
        if (::iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) !=
            static_cast<std::size_t>(-1)) {
            // outLeft is the room still unused: a two-byte letter leaves 6 of 8, so 2 bytes are
            // kept.
            decodings[static_cast<std::size_t>(byte)].assign(out, sizeof out - outLeft);
        }
    }
    ::iconv_close(converter);
    return decodings;
}

}  // namespace quob
