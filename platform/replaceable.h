#pragma once

// What a file written into a folder may take the place of, checked for a whole batch (the members
// of an archive, the files of a folder copied) before the first is written, so that a refusal
// changes nothing.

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

}  // namespace quob
