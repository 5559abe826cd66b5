#pragma once

// The archive commands of the tool: pack, unpack, list, test. Each returns the exit code.
// Failures that the core shows through its observer go to standard error; thrown ones
// (quob::Error) are left to the caller.

#include "cli/command_line.h"

namespace quob::cli {

// Throws quob::Error when archive is "-" and standard input is a terminal: a person typing is no
// archive, and reading would wait for ever.
void RefuseTerminalArchiveInput(const std::string& archive);

int RunPack(const CliRequest& request);
// Into a folder, or with -O to standard output; only the named members when names are given.
// Exit 1 when a name is not in the archive (after the others are written), 2 when -k kept files.
int RunUnpack(const CliRequest& request);
// Plain: "<stored size>\t<name>" per member in catalog order. Long (-l): a table with the original
// size, stored size, method and ratio per member, and a totals line.
int RunList(const CliRequest& request);
int RunTest(const CliRequest& request);

}  // namespace quob::cli
