#pragma once

// The command-line tool's start: its arguments as UTF-8 text, and a console that shows UTF-8.

#include <string>
#include <vector>

namespace quob {

// The arguments after the program's name, as UTF-8. On Windows they are read as UTF-16 from the
// process's command line (argv is in the ANSI code page there, which loses characters), and the
// console is switched to UTF-8 output, the encoding of everything the tool prints, with lines
// ending in "\n" alone.
std::vector<std::string> ToolArguments(int argc, char** argv);

}  // namespace quob
