/*
 * Writes extracted members into a folder, one pending file at a time. Prepare does the refusing up
 * front and records the names, and Begin later looks its member up there by index. Each Begin
 * opens a file and a sink over its descriptor, and Commit must follow it to flush and publish that
 * file before the next Begin. Finish comes last and acts on the folder as a whole.
 */
#include "archive/folder_target.h"

#include <cerrno>
#include <map>

#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/errno_error.h"
#include "platform/files.h"
#include "platform/replaceable.h"

namespace quob {

FolderTarget::FolderTarget(std::string folder, std::string archivePath, ExtractedFilesAre extracted,
                           bool keepExisting)
    : folder_(std::move(folder)),
      archivePath_(std::move(archivePath)),
      extracted_(extracted),
      keepExisting_(keepExisting) {}

FolderTarget::~FolderTarget() = default;

void FolderTarget::Reserve(std::uint64_t bytes, std::size_t files) {
    RequireFreeSpace(folder_, bytes, files, kReasonExtracting, archivePath_);
}

// All names are checked against each other and the file system's rules before the folder is
// touched, so a bad name leaves no new folder behind. Names that differ but share a FileNameKey
// count as the same file, and the error gives both.
void FolderTarget::Prepare(const std::vector<std::string>& names) {
    std::map<std::string, std::string> byKey;
    for (const std::string& name : names) {
        if (const std::optional<FileNameRefusal> refusal = FileNameProblem(name)) {
            throw Error(kErrorNameNotForFileSystem,
                        {.path = archivePath_, .name = name, .reason = static_cast<int>(*refusal)});
        }
        // Exact duplicates are refused with the catalog; these would overwrite each other.
        const auto [other, added] = byKey.emplace(FileNameKey(name), name);
        if (!added) {
            throw Error(kErrorNameNotForFileSystem,
                        {.path = archivePath_,
                         .name = name,
                         .detail = other->second,
                         .reason = static_cast<int>(FileNameRefusal::kSameFileAsAnother)});
        }
    }
    // Must come before the folder is created, so that a refusal here leaves nothing made.
    CheckLinksOnTheWay(folder_, kReasonNothingWritten);
    if (!FolderExists(folder_)) {
        CreateFolders(folder_);
        created_ = true;
    }
    names_ = names;
    // Rebuilt in step with names_, so one index serves both; Wants reads it when existing files
    // are kept.
    taken_.clear();
    for (const std::string& name : names_) {
        if (keepExisting_) {
            // What stands there is kept, whatever it is, but a folder.
            const PathStatus status = StatusOf(JoinPath(folder_, name), false);
            if (status.kind == PathKind::kFolder) {
                throw Error(kErrorMemberIsFolder, {.path = folder_, .name = name});
            }
            taken_.push_back(status.Exists());
        } else {
            taken_.push_back(
                RequireReplaceable(folder_, name, archiveFile_, archivePath_).Exists());
        }
    }
}

ByteSink& FolderTarget::Begin(std::size_t index, std::uint64_t size) {
    const std::string target = JoinPath(folder_, names_[index]);
    // The sink writes to the descriptor of output_, so it goes before that file is replaced.
    sink_.reset();
    output_ = std::make_unique<PendingFile>(target, kReplacingCopy);
    sink_.emplace(output_->Fd(), target, size);
    sink_->StartWritebackAsWritten();
    return *sink_;
}

void FolderTarget::Commit() {
    // Buffered bytes must reach the file before Publish gives it its name, or a partial member
    // could appear under it.
    sink_->Flush();
    sink_.reset();
    // A member of the archive gets the mode of a new file, whatever it replaces.
    output_->Publish(DefaultFileMode());
    output_.reset();
}

void FolderTarget::Finish() {
    if (extracted_ == ExtractedFilesAre::Kept) {
        MakeFolderDurable(folder_);
    }
}

}  // namespace quob
