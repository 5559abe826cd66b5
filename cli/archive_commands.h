#pragma once

// The archive commands of the tool: pack, unpack, list, test. Each returns the exit code.
// Failures that the core shows through its observer go to standard error.

#include <cstdint>
#include <string>

namespace quob::cli {

int RunPack(const std::string& sourceFolder, const std::string& archivePath,
            std::uint8_t methodCode);
// A member that is not a consistent stream is written as stored, with a warning naming it on
// standard error; the exit code stays 0.
int RunUnpack(const std::string& archivePath, const std::string& destFolder);

// Prints "<stored size>\t<name>" per member in catalog order. Throws quob::Error.
int RunList(const std::string& archivePath);

// Checks that every member decodes; names on standard error each member that does not (an
// unpack keeps it as stored) and returns 1 then. Throws quob::Error when the archive is malformed.
int RunTest(const std::string& archivePath);

}  // namespace quob::cli
