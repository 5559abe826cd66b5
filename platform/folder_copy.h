#pragma once

// Copying a folder with everything in it, for extracting the work folder to a place the person
// names.

#include <string>

namespace quob {

// Creates destination (with missing parents) when needed and copies every regular file and
// subfolder of source into it, replacing files of the same name, then flushes destination to
// disk. Symbolic links and special files are skipped. Fails, before copying anything, when
// source is missing, when destination is source or lies inside it, when the way to destination
// runs through another user's link in a shared sticky folder (CheckLinksOnTheWay), when the files
// would not fit into destination's file system, and when a file of source would take the place
// of what it cannot replace: a folder, device, FIFO or socket, or the file keepIntact (the
// archive being extracted, which then is the path in the failure). A failure part-way (a full
// disk) leaves the files copied so far.
void CopyFolderTree(const std::string& source, const std::string& destination,
                    const std::string& keepIntact = std::string());

}  // namespace quob
