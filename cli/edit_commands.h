#pragma once

// The editing commands of the tool: add, delete, rename. They follow the window's rules for
// names and messages, and each writes the archive anew in one rewrite, put in place in one step
// (RewriteArchive): the previous archive stays whole until then. Each returns the exit code.

#include "cli/command_line.h"

namespace quob::cli {

// add ARCHIVE FILE...: each file stored under its own file name; a member of that name (letter
// case aside) gets its content and keeps its name. Creates the archive when there is none. Every
// file that cannot be added is named, and then nothing is written.
int RunAdd(const CliRequest& request);

// delete ARCHIVE NAME...: the members named (letter case aside). A name the archive does not hold
// is named, exit 1, after the others are deleted.
int RunDelete(const CliRequest& request);

// rename ARCHIVE OLD NEW, refused for a name the window would refuse or one another member has.
int RunRename(const CliRequest& request);

}  // namespace quob::cli
