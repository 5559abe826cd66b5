#pragma once

// The archive operand of pack as a path the writer can publish to: "-" is standard output, where
// the archive goes once it is complete.

#include <memory>
#include <string>

namespace quob::cli {

// A folder of our own under TempFolderBase(), removed with everything in it when destroyed.
class PrivateFolder {
  public:
    PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    ~PrivateFolder();
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

class ArchiveOutput {
  public:
    // Throws quob::Error for "-" when standard output is a terminal: an archive is no text.
    explicit ArchiveOutput(const std::string& operand);
    const std::string& Path() const { return path_; }
    bool ToStandardOutput() const { return folder_ != nullptr; }
    std::string Describe(std::string text) const;
    // Copies the finished archive to standard output ("-" only). Throws quob::Error.
    void Publish();

  private:
    std::unique_ptr<PrivateFolder> folder_;
    std::string path_;
};

}  // namespace quob::cli
