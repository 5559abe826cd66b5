#pragma once

// Whole-file reads and writes, as text (std::string) or as bytes, and a look at folders, for
// laying out and checking small trees. Every function throws std::runtime_error (or
// std::filesystem::filesystem_error) when the file system refuses, so a broken fixture fails the
// test instead of passing unnoticed.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_path.h"

namespace quob::test {

// A path given as UTF-8 text, as the layer under test takes it, or as a std::filesystem::path.
// On Windows a std::filesystem::path made from narrow text would read it in the ANSI code page.
class PathArg {
  public:
    PathArg(const std::string& utf8);                          // NOLINT: converts, as a path would
    PathArg(const char* utf8) : PathArg(std::string(utf8)) {}  // NOLINT
    PathArg(const std::filesystem::path& path) : path_(path) {}  // NOLINT
    PathArg(const TestPath& path) : path_(path.Native()) {}      // NOLINT
    const std::filesystem::path& Get() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The UTF-8 text of a path (its name, for a listing).
std::string Utf8Of(const std::filesystem::path& path);

void WriteFile(const PathArg& path, std::string_view bytes);
void WriteBytes(const PathArg& path, const std::vector<std::uint8_t>& bytes);
std::string ReadFile(const PathArg& path);
std::vector<std::uint8_t> ReadBytes(const PathArg& path);

// Makes the folder (and any parents) and returns its path.
std::string MakeFolder(const std::string& path);

// Names of every entry directly inside folder, hidden ones included.
std::set<std::string> EntryNames(const PathArg& folder);

// name -> bytes of every entry directly inside folder; anything but a regular file reads as
// "<not a file>".
std::map<std::string, std::string> FolderContents(const PathArg& folder);

// The names inside folder that the file layer gives its temporaries (".quob-..."), sorted.
std::vector<std::string> TemporariesIn(const PathArg& folder);

// True for anything at path, a dangling symbolic link included.
bool Exists(const PathArg& path);

// The permission bits of path itself (a symbolic link is not followed). On Windows only the
// read-only mark: 0444 or 0666.
unsigned ModeOf(const PathArg& path);

// Whether the file system of folder keeps the extended attributes by which the file layer marks
// its temporaries (tmpfs before Linux 6.6 does not): only there are a dead run's temporaries
// removed by the next run. Always true on Windows, whose side needs none.
bool KeepsTemporaryMarks(const PathArg& folder);

// Root ignores permissions, so tests of refused access cannot run as root (never on Windows).
bool RunningAsRoot();

// Why chmod cannot take access away here (root, or Windows, where it sets only the read-only
// mark), for a test of refused access to skip with; null where it can.
const char* WhyPermissionsDoNotBind();

}  // namespace quob::test
