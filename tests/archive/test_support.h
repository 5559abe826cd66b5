#pragma once

// Small helpers shared by the archive and file-layer tests: a private folder per test, whole-file
// reads and writes, and an observer that records what it was told.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace quob::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything directly inside folder, hidden entries included, sorted.
inline std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline unsigned ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// A fresh folder for one test, removed with everything in it afterwards.
// Caps the size of files this process may write, while it lives: writes then fail part-way, as
// on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) : oldHandler_(::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        struct rlimit small = saved_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    struct rlimit saved_ {};
    sighandler_t oldHandler_;
};

class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quob-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    std::string Make(const std::string& name) const {
        std::filesystem::create_directories(path_ + "/" + name);
        return path_ + "/" + name;
    }

  private:
    std::string path_;
};

// Records every call as a line of text, in order.
class RecordingObserver : public ArchiveObserver {
  public:
    void OnBegin() override { events.push_back("begin"); }
    void OnPhase(const std::string& statusText) override {
        events.push_back("phase " + statusText);
    }
    void OnItem(const std::string& name) override { events.push_back("item " + name); }
    void OnBytes(std::uint64_t done, std::uint64_t total) override {
        EXPECT_LE(done, total);
        lastBytes = done;
    }
    void OnMethod(std::uint8_t methodCode) override {
        events.push_back("method " + std::to_string(methodCode));
    }
    void OnEnd() override { events.push_back("end"); }
    void ShowError(const std::string& description) override { errors.push_back(description); }
    void OnKeptAsStored(const std::string& name) override { keptAsStored.push_back(name); }

    std::vector<std::string> events;
    std::vector<std::string> keptAsStored;
    std::vector<std::string> errors;
    std::uint64_t lastBytes = 0;
};

}  // namespace quob::test
