#pragma once

// The archive commands of the tool: pack, unpack, list, test. Each returns the exit code.
// Failures that the core shows through its observer go to standard error; thrown ones
// (quob::Error) are left to the caller.

#include "cli/command_line.h"

namespace quob::cli {

int RunPack(const CliRequest& request);
int RunUnpack(const CliRequest& request);
// Plain: "<stored size>\t<name>" per member in catalog order. Long (-l): a table with the original
// size, stored size, method and ratio per member, and a totals line.
int RunList(const CliRequest& request);
int RunTest(const CliRequest& request);

}  // namespace quob::cli
