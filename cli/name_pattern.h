#pragma once

// Shell patterns on member names, as tar's --exclude takes them.

#include <string>

namespace quob::cli {

// Whether name matches pattern as the shell matches a file name: "*" any run of characters, "?"
// one character, "[...]" one of a set ("[a-z]", "[!0-9]" or "[^0-9]" for none of them), "\"
// takes the next character as it is. A name starting with "." is no exception, and characters are
// those of UTF-8, so "?" matches "ё". A "[" without its "]" stands for itself.
bool NameMatches(const std::string& pattern, const std::string& name);

}  // namespace quob::cli
