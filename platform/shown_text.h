#pragma once

// Text from outside (file and member names, paths) made safe to print on a terminal or show in a
// message: a control character could retitle or rewrite the terminal, or forge a line.

#include <string>
#include <string_view>

namespace quob {

// text with every control character (C0, DEL, and C1 as UTF-8) written as "\xHH" (C1 as
// "\u00HH"), and every byte that is not part of valid UTF-8 as "\xHH". Everything else, other
// scripts included, is kept as it is; text without such characters comes back unchanged.
std::string ShownText(std::string_view text);

}  // namespace quob
