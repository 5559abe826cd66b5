#pragma once

// A private folder for one test under the temporary folder (TMPDIR), removed with everything in
// it afterwards, even where a test took permissions away.

#include <filesystem>
#include <string>

namespace quob::test {

class TempFolder {
  public:
    TempFolder();  // throws std::runtime_error when no folder can be made
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    // name (UTF-8) inside this folder.
    std::filesystem::path operator/(const std::string& name) const;
    // Makes the folder `name` (and any parents) inside this one and returns its path.
    std::string Make(const std::string& name) const;

  private:
    std::string path_;
};

}  // namespace quob::test
