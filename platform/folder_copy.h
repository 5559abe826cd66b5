#pragma once

// Copying a folder with everything in it, for extracting the work folder to a place the person
// names, and the rule for what a batch of files written into a folder may replace.

#include <string>

#include "platform/files.h"

namespace quob {

// For a batch of files about to be written into folder, checked before the first: throws
// quob::Error, changing nothing, when the file name would take the place of what no copy may
// replace there: a folder (kErrorMemberIsFolder), a device, FIFO or socket (kErrorTargetNotAFile,
// saying that nothing was written), or the file `intact` (kErrorMemberIsTheArchive: the archive
// the batch comes from, named intactPath). Returns what stands at that place now.
PathStatus RequireReplaceable(const std::string& folder, const std::string& name,
                              const PathStatus& intact, const std::string& intactPath);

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
