/*
 * Looks up what stands where a file is about to go, throws when that must not be replaced, and
 * otherwise hands the status found back to the caller.
 */
#include "platform/replaceable.h"

#include "base/error.h"
#include "base/error_numbers.h"

namespace quob {

PathStatus RequireReplaceable(const std::string& folder, const std::string& name,
                              const PathStatus& intact, const std::string& intactPath) {
    const std::string path = JoinPath(folder, name);
    const PathStatus status = StatusOf(path, false);
    if (status.kind == PathKind::kFolder) {
        throw Error(kErrorMemberIsFolder, {.path = folder, .name = name});
    }
    if (status.kind == PathKind::kOther) {
        throw Error(kErrorTargetNotAFile, {.path = path, .reason = kReasonNothingWritten});
    }
    // Statuses are compared, not path strings, since two different paths can lead to one file.
    if (status.IsSameFileAs(intact)) {
        throw Error(kErrorMemberIsTheArchive, {.path = intactPath, .name = name});
    }
    return status;
}

}  // namespace quob
