#pragma once

// Extraction into a folder of the file system.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_reader.h"
#include "platform/fd_io.h"
#include "platform/files.h"
#include "platform/published_file.h"

namespace quob {

// A member replaces a file or symbolic link of its name in the folder, never following it;
// nothing is written outside the folder. Each member is written unnamed (or under a temporary
// name) and gets its name only when complete (PendingFile), so a member under its name is always
// whole. Kept members are flushed to disk once, after the last (MakeFolderDurable).
class FolderTarget final : public ExtractionTarget {
  public:
    // archivePath names the archive in messages. keepExisting: a member whose name is taken by a
    // file or symbolic link is not written.
    FolderTarget(std::string folder, std::string archivePath, ExtractedFilesAre extracted,
                 bool keepExisting = false);
    ~FolderTarget() override;

    // Refuses, before anything is made, members that would not fit into the free space there.
    void Reserve(std::uint64_t bytes, std::size_t files) override;
    // The file the archive is read from: a member whose name there is that very file is refused.
    void SetArchiveFile(const PathStatus& archiveFile) { archiveFile_ = archiveFile; }

    // Creates the folder when it is missing, and refuses, before any member is written, a member
    // whose name is taken by what it cannot replace: a folder, a device, FIFO or socket, or the
    // archive itself (a name too long for the file system shows up here too).
    void Prepare(const std::vector<std::string>& names) override;
    bool Wants(std::size_t index) override { return !(keepExisting_ && taken_[index]); }
    ByteSink& Begin(std::size_t index, std::uint64_t size) override;
    void Commit() override;
    void Finish() override;

    // Whether Prepare created the folder.
    bool Created() const { return created_; }

  private:
    std::string folder_;
    std::string archivePath_;
    ExtractedFilesAre extracted_;
    bool keepExisting_;
    PathStatus archiveFile_;
    std::vector<bool> taken_;
    bool created_ = false;
    std::vector<std::string> names_;
    std::unique_ptr<PendingFile> output_;
    std::optional<FdSink> sink_;
};

}  // namespace quob
