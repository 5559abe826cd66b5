#pragma once

// A path inside a test's temporary folder, held as UTF-8 text: the text the layer under test
// takes, and a std::filesystem::path made from UTF-8 for the standard library (on Windows a
// path made from narrow text would read it in the ANSI code page).

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

namespace quob::test {

class TestPath {
  public:
    explicit TestPath(std::string utf8) : utf8_(std::move(utf8)) {}

    operator const std::string&() const { return utf8_; }        // NOLINT: as a path converts
    operator std::string_view() const { return utf8_; }          // NOLINT
    operator std::filesystem::path() const { return Native(); }  // NOLINT
    const std::string& string() const { return utf8_; }
    const char* c_str() const { return utf8_.c_str(); }
    std::filesystem::path Native() const {
        return std::filesystem::path(
            std::u8string(reinterpret_cast<const char8_t*>(utf8_.data()), utf8_.size()));
    }

    TestPath operator/(const std::string& name) const { return TestPath(utf8_ + "/" + name); }
    friend bool operator==(const TestPath& a, const TestPath& b) { return a.utf8_ == b.utf8_; }
    friend bool operator==(const TestPath& a, const std::string& b) { return a.utf8_ == b; }
    friend std::ostream& operator<<(std::ostream& out, const TestPath& path) {
        return out << path.utf8_;
    }

  private:
    std::string utf8_;
};

}  // namespace quob::test
