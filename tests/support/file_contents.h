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

namespace quob::test {

void WriteFile(const std::filesystem::path& path, std::string_view bytes);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::string ReadFile(const std::filesystem::path& path);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);

// Makes the folder (and any parents) and returns its path.
std::string MakeFolder(const std::string& path);

// Names of every entry directly inside folder, hidden ones included.
std::set<std::string> EntryNames(const std::filesystem::path& folder);

// name -> bytes of every entry directly inside folder; anything but a regular file reads as
// "<not a file>".
std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder);

// The names inside folder that the file layer gives its temporaries (".quob-..."), sorted.
std::vector<std::string> TemporariesIn(const std::filesystem::path& folder);

// True for anything at path, a dangling symbolic link included.
bool Exists(const std::filesystem::path& path);

// The permission bits of path itself (a symbolic link is not followed).
unsigned ModeOf(const std::filesystem::path& path);

// Root ignores permissions, so tests of refused access cannot run as root.
bool RunningAsRoot();

}  // namespace quob::test
