#pragma once

// The archive commands of the tool: pack, unpack, list, test. Each returns the exit code.
// Failures that the core shows through its observer go to standard error.

#include <cstdint>
#include <string>

namespace quob::cli {

int RunPack(const std::string& sourceFolder, const std::string& archivePath,
            std::uint8_t methodCode);
int RunUnpack(const std::string& archivePath, const std::string& destFolder);

// Prints "<stored size>\t<name>" per member in catalog order. Throws quob::Error.
int RunList(const std::string& archivePath);

// Throws quob::Error when the archive is malformed or a member does not decode.
int RunTest(const std::string& archivePath);

}  // namespace quob::cli
