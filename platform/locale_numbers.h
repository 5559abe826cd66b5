#pragma once

// How the person's locale writes numbers, for what the tool shows them.

#include <string>

namespace quob {

// The decimal point of the person's locale as UTF-8 ("," under ru_RU, "." under C): on POSIX
// systems from LC_ALL, LC_NUMERIC or LANG, on Windows from the user's regional settings. "."
// when the locale cannot be read.
std::string LocaleDecimalPoint();

}  // namespace quob
