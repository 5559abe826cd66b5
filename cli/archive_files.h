#pragma once

// The archive operand of the archive commands as a path the core can open: "-" is standard input
// (copied into a private temporary folder first, since the reader seeks) or, for pack, standard
// output (written there once the archive is complete).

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

class ArchiveInput {
  public:
    // Throws quob::Error when standard input cannot be read or copied.
    explicit ArchiveInput(const std::string& operand);
    const std::string& Path() const { return path_; }
    // text with the copy's path replaced by "стандартный ввод", for messages from the core.
    std::string Describe(std::string text) const;

  private:
    std::unique_ptr<PrivateFolder> folder_;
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
