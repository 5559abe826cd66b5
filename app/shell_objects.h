#pragma once

// The program-wide service objects and the thin wrappers through which the shell copies folders and
// looks up the person's special folders. The wrappers report every failure as quob::Error and catch
// nothing.

#include <string>

namespace quob {

// Folder operations.
class Fso {
  public:
    // CopyFolderTree (platform/folder_copy.h).
    void CopyFolder(const std::string& source, const std::string& destination,
                    const std::string& keepIntact = std::string()) const;
};

// The person's special folders.
class WshShell {
  public:
    // "4" gives the desktop folder (XDG); any other key gives empty text.
    std::string SpecialFolders(const std::string& key) const;
};

// Creates a new Fso and a new WshShell, replacing any made before.
void InitShellObjects();

// The wrappers over the objects made by InitShellObjects (made on first use if need be).
void FsoCopyFolder(const std::string& source, const std::string& destination,
                   const std::string& keepIntact = std::string());
std::string ShellSpecialFolder(const std::string& key);

}  // namespace quob
