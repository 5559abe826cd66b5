#pragma once

// Names as a person at a terminal should see them: quoted like ls quotes them, so that a blank,
// a quote or a control character in a name can neither hide nor move the cursor about.

#include <cstdio>
#include <string>

namespace quob::cli {

// The name in the shell's quoting (what ls shows on a terminal): unchanged when it holds only
// characters that need no quoting; otherwise in single quotes ('a b', with ' written '\''), and
// every control character or byte that is no UTF-8 written as $'\n' or $'\302' outside them.
std::string QuotedName(const std::string& name);

// QuotedName when stream is a terminal, the name's own bytes otherwise (for scripts).
std::string NameFor(std::FILE* stream, const std::string& name);

bool IsTerminal(std::FILE* stream);

}  // namespace quob::cli
