#pragma once

// A private folder for one test under the temporary folder (TMPDIR), removed with everything in
// it afterwards, even where a test took permissions away.

#include <string>

#include "tests/support/test_path.h"

namespace quob::test {

class TempFolder {
  public:
    TempFolder();  // throws std::runtime_error when no folder can be made
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    TestPath operator/(const std::string& name) const { return TestPath(path_ + "/" + name); }
    // Makes the folder `name` (and any parents) inside this one and returns its path.
    std::string Make(const std::string& name) const;

  private:
    std::string path_;
};

}  // namespace quob::test
