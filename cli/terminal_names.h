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

// The name for the inside of «» in a message: control characters and bytes that are no UTF-8
// written as \n or \302, every other character as it is.
std::string EscapedName(const std::string& name);

// A message line for stream: on a terminal with its control characters escaped (EscapedName),
// since the core's texts quote names as they are.
std::string MessageFor(std::FILE* stream, const std::string& line);

// "«name»", escaped (EscapedName) when stream is a terminal.
std::string MessageName(std::FILE* stream, const std::string& name);

// QuotedName when stream is a terminal, the name's own bytes otherwise (for scripts).
std::string NameFor(std::FILE* stream, const std::string& name);

bool IsTerminal(std::FILE* stream);

}  // namespace quob::cli
