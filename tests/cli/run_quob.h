#pragma once

// Runs the built quob binary and collects what it did; files for fixtures.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quob::cli_test {

struct RunResult {
    int exitCode = -1;  // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs quob with args. stdinBytes, when given, is fed through a pipe (so the tool cannot seek
// it); otherwise standard input is /dev/null.
RunResult RunQuob(const std::vector<std::string>& args,
                  const std::optional<std::string>& stdinBytes = std::nullopt);

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

// A fresh private folder, removed with everything in it at the end of the test.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace quob::cli_test
