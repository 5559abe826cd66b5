#pragma once

// A test fixture that owns a private folder.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"

namespace quob::test {

class FileFixture : public ::testing::Test {
  protected:
    std::string Root() const { return root_.Path(); }
    std::string At(const std::string& relative) const { return root_ / relative; }

  private:
    TempFolder root_;
};

}  // namespace quob::test
