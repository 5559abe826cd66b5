#pragma once

// Conversion between the file system's UTF-8 and Windows-1251, the single-byte code page of
// names stored in archives.

#include <optional>
#include <string>
#include <string_view>

namespace quob {

// The Windows-1251 bytes of utf8Text; empty when the text is not valid UTF-8 or holds a
// character Windows-1251 lacks (nothing is ever replaced by a substitute character). U+0098
// becomes the unassigned byte 0x98, as on the code page's home platform.
std::optional<std::string> Utf8ToWindows1251(std::string_view utf8Text);

// The UTF-8 text of Windows-1251 bytes. Every byte has a character: 0x98, which the code page
// leaves unassigned, becomes U+0098. Empty only when the conversion itself fails.
std::optional<std::string> Windows1251ToUtf8(std::string_view cp1251Text);

}  // namespace quob
