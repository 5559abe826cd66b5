#pragma once

// What the program needs to know about a terminal it writes to.

#include <cstddef>

namespace quob {

// Whether the descriptor is a terminal (a person is watching, not a pipe or file).
bool IsTerminal(int fd);

// Its width in columns, or 80 when it has none to tell.
std::size_t TerminalColumns(int fd);

}  // namespace quob
