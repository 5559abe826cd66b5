/*
 * GoogleTest builds a new fixture object for each test, so every test gets its own QTemporaryDir,
 * which is deleted with its contents when the object goes. Tests turn relative names into full
 * paths with At and hand those to the static helpers, which accept any path.
 */
#pragma once

// A private folder for one test, with helpers to lay out and inspect small files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace quob::testing {

inline bool RunningAsRoot() {
    return ::geteuid() == 0;
}

class FileFixture : public ::testing::Test {
  protected:
    std::string Root() const { return root_.path().toStdString(); }
    std::string At(const std::string& relative) const { return Root() + "/" + relative; }

    static void WriteFile(const std::string& path, const std::string& content) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        ASSERT_TRUE(out.good()) << path;
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened reads as an empty string, just like an empty file.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static std::string MakeFolder(const std::string& path) {
        std::filesystem::create_directories(path);
        return path;
    }

    // Names of every entry directly inside folder.
    static std::set<std::string> EntryNames(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    static bool Exists(const std::string& path) {
        std::error_code ignored;
        // The link itself is looked at, not its target, so a dangling link exists. An error counts
        // as not existing.
        return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
    }

    static unsigned Mode(const std::string& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        // Drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100644
        // becomes 0644. If lstat fails, the zeroed struct gives 0.
        return info.st_mode & 07777;
    }

  private:
    QTemporaryDir root_;
};

}  // namespace quob::testing
