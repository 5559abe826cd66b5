#pragma once

// Extraction into a folder of the file system.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "platform/fd_io.h"

namespace quob {

// A member replaces a file or symbolic link of its name in the folder, never following it;
// nothing is written outside the folder. Each member is written straight under its name when
// nothing stands there (the new file is ours, so a failure simply removes it), else beside it and
// renamed over it when complete.
class FolderTarget final : public ExtractionTarget {
  public:
    // keepExisting: a member whose name is taken by a file or symbolic link is not written.
    explicit FolderTarget(std::string folder, bool keepExisting = false);
    ~FolderTarget() override;

    // Creates the folder when it is missing, and refuses a member whose name is taken by a
    // folder there (a name too long for the file system shows up here too).
    void Prepare(const std::vector<std::string>& names) override;
    bool Wants(std::size_t index) override { return !(keepExisting_ && taken_[index]); }
    ByteSink& Begin(std::size_t index, std::uint64_t size) override;
    void Commit() override;

    // Whether Prepare created the folder.
    bool Created() const { return created_; }

  private:
    class MemberOutput;

    std::string folder_;
    bool keepExisting_;
    bool created_ = false;
    std::vector<std::string> names_;
    std::vector<bool> taken_;
    std::unique_ptr<MemberOutput> output_;
    std::optional<FdSink> sink_;
};

}  // namespace quob
