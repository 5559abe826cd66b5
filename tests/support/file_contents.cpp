/*
 * Moves whole files between memory and disk and inspects folders for tests. Paths arrive as
 * PathArg, which turns UTF-8 text into a native path, and names go back out through Utf8Of, so
 * callers see UTF-8 throughout. The text and byte variants share one write and one read routine,
 * both in binary mode, so line endings are not translated.
 */
#include "tests/support/file_contents.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace quob::test {
namespace {

namespace fs = std::filesystem;

// Replaces any earlier content. A failed open leaves the stream failed and makes the write do
// nothing, so the one check below covers both.
void WriteAll(const fs::path& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace

// The char8_t text is what makes std::filesystem::path read the bytes as UTF-8 on every platform.
PathArg::PathArg(const std::string& utf8)
    : path_(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size())) {}

std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

void WriteFile(const PathArg& path, std::string_view bytes) {
    WriteAll(path.Get(), bytes.data(), bytes.size());
}

void WriteBytes(const PathArg& path, const std::vector<std::uint8_t>& bytes) {
    WriteAll(path.Get(), reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string ReadFile(const PathArg& path) {
    std::ifstream in(path.Get(), std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + Utf8Of(path.Get()));
    }
    std::ostringstream bytes;
    // An empty file inserts nothing and sets the fail bit on bytes, not on in; str() then gives an
    // empty string, so an empty file is no error.
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

std::vector<std::uint8_t> ReadBytes(const PathArg& path) {
    const std::string bytes = ReadFile(path);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::string MakeFolder(const std::string& path) {
    fs::create_directories(PathArg(path).Get());
    return path;
}

std::set<std::string> EntryNames(const PathArg& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Get())) {
        names.insert(Utf8Of(entry.path().filename()));
    }
    return names;
}

std::map<std::string, std::string> FolderContents(const PathArg& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder.Get())) {
        const std::string name = Utf8Of(entry.path().filename());
        // is_regular_file follows symbolic links: a link to a regular file gives its target's
        // bytes, a dangling one the placeholder.
        files[name] = entry.is_regular_file() ? ReadFile(entry.path()) : "<not a file>";
    }
    return files;
}

std::vector<std::string> TemporariesIn(const PathArg& folder) {
    std::vector<std::string> found;
    for (const std::string& name : EntryNames(folder)) {
        // Searching backwards from position 0 can match only at the start: ".quob-a" is taken,
        // "x.quob-a" is not.
        if (name.rfind(".quob-", 0) == 0) {
            found.push_back(name);
        }
    }
    return found;
}

bool Exists(const PathArg& path) {
    std::error_code ignored;
    // A path that cannot be examined gets a status of type none, which counts as not existing, so
    // this returns false instead of throwing.
    return fs::exists(fs::symlink_status(path.Get(), ignored));
}

unsigned ModeOf(const PathArg& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path.Get(), error);
    // Without a file there is no mode to report: the unknown permissions of such a status would
    // come through the mask below as 07777.
    if (error || !fs::exists(status)) {
        throw std::runtime_error("cannot look at " + Utf8Of(path.Get()) + ": " + error.message());
    }
    // std::filesystem's permission bits are the POSIX ones, set-id and sticky bits included.
    return static_cast<unsigned>(status.permissions()) & 07777;
}

bool KeepsTemporaryMarks(const PathArg& folder) {
#ifdef _WIN32
    (void)folder;
    return true;
#else
    const std::filesystem::path probe = folder.Get() / "mark-probe";
    WriteFile(probe, "");
    // Any failure to set the attribute counts as not kept. The folder must be writable, or
    // WriteFile throws before this is reached.
    const bool kept = ::setxattr(probe.c_str(), "user.quob.probe", "1", 1, 0) == 0;
    std::filesystem::remove(probe);
    return kept;
#endif
}

bool RunningAsRoot() {
#ifdef _WIN32
    return false;
#else
    return ::geteuid() == 0;
#endif
}

const char* WhyPermissionsDoNotBind() {
#ifdef _WIN32
    return "chmod sets only the read-only mark on Windows: it neither hides a file from its owner "
           "nor closes a folder to new files";
#else
    // Null tells the caller that refused access can be tested here.
    return RunningAsRoot() ? "permissions do not bind root" : nullptr;
#endif
}

}  // namespace quob::test
