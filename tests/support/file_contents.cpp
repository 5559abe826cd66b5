#include "tests/support/file_contents.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quob::test {
namespace {

namespace fs = std::filesystem;

void WriteAll(const fs::path& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace

void WriteFile(const fs::path& path, std::string_view bytes) {
    WriteAll(path, bytes.data(), bytes.size());
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    WriteAll(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::string MakeFolder(const std::string& path) {
    fs::create_directories(path);
    return path;
}

std::set<std::string> EntryNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::map<std::string, std::string> FolderContents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        files[name] = entry.is_regular_file() ? ReadFile(entry.path()) : "<not a file>";
    }
    return files;
}

std::vector<std::string> TemporariesIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const std::string& name : EntryNames(folder)) {
        if (name.rfind(".quob-", 0) == 0) {
            found.push_back(name);
        }
    }
    return found;
}

bool Exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

unsigned ModeOf(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status)) {
        throw std::runtime_error("cannot look at " + path.string() + ": " + error.message());
    }
    // std::filesystem's permission bits are the POSIX ones, set-id and sticky bits included.
    return static_cast<unsigned>(status.permissions()) & 07777;
}

bool RunningAsRoot() {
#ifdef _WIN32
    return false;
#else
    return ::geteuid() == 0;
#endif
}

}  // namespace quob::test
